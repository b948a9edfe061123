#pragma once

#include <QString>

class SettingsStore;

// The port box's Com1 to Com4 stand for device paths kept in the settings
// store's "Ports" section, so a user can point them at any adapter.
namespace PortMap {

inline constexpr int portCount = 4;

// Writes the default paths when the section is missing.
void ensureDefaults(SettingsStore &store);
// The device path of Com<number>, number 1 to 4.
QString devicePath(const SettingsStore &store, int number);
// "Com1" .. "Com4" (case-insensitive) to 1 .. 4; 0 for anything else.
int comNumber(const QString &name);

} // namespace PortMap

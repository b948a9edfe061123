#pragma once

#include <QString>

// The persistent settings store: text values addressed by application, section
// and key. On Linux it is $XDG_CONFIG_HOME/<application>/<application>.conf
// (INI format, through QSettings); a key that does not exist reads as "".
class SettingsStore
{
public:
    // The user's store.
    SettingsStore() = default;
    // A store in one INI file named by full path, for tests and tools.
    explicit SettingsStore(const QString &iniFile);

    QString read(const QString &application, const QString &section, const QString &key) const;
    void write(const QString &application, const QString &section, const QString &key,
               const QString &value);

    // Whether the section exists at all (used to write defaults only once).
    bool hasSection(const QString &application, const QString &section) const;

private:
    QString m_iniFile;
};

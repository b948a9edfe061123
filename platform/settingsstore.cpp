#include "platform/settingsstore.h"

#include <QSettings>

#include <memory>

namespace {

std::unique_ptr<QSettings> open(const QString &iniFile, const QString &application)
{
    if (!iniFile.isEmpty())
        return std::make_unique<QSettings>(iniFile, QSettings::IniFormat);
    // The native format on Linux is INI in $XDG_CONFIG_HOME/<application>/<application>.conf.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, application,
                                       application);
}

} // namespace

SettingsStore::SettingsStore(const QString &iniFile) : m_iniFile(iniFile) {}

QString SettingsStore::read(const QString &application, const QString &section,
                            const QString &key) const
{
    const auto settings = open(m_iniFile, application);
    return settings->value(section + QLatin1Char('/') + key).toString();
}

void SettingsStore::write(const QString &application, const QString &section, const QString &key,
                          const QString &value)
{
    const auto settings = open(m_iniFile, application);
    settings->setValue(section + QLatin1Char('/') + key, value);
}

bool SettingsStore::hasSection(const QString &application, const QString &section) const
{
    const auto settings = open(m_iniFile, application);
    return settings->childGroups().contains(section);
}

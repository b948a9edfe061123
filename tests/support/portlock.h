#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

// Whether QSerialPort holds a lock on the port: in /var/lock, or the temporary
// folder where that cannot be written.
inline bool lockFileExists(const QString &port)
{
    const QString name = QStringLiteral("LCK..") + port.mid(5).replace(QLatin1Char('/'), QLatin1Char('_'));
    return QFileInfo::exists(QStringLiteral("/var/lock/") + name)
        || QFileInfo::exists(QDir(QDir::tempPath()).filePath(name));
}

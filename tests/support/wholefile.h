#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A file's bytes, or "(missing)" when it cannot be read, so that a file that
// should be there and is not fails a comparison with what it should hold.
inline QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Writes the bytes as the whole file; a test cannot go on without it.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

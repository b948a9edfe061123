#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes a test's input file; without it no test can go on, so a failure
// stops the run.
inline void writeFixture(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write the fixture");
}

// What a file holds; a marker that no test expects when it cannot be read.
inline QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

#pragma once

#include <QFile>
#include <QRandomGenerator>
#include <QString>

// Writes `size` random bytes from `seed` to path, as a binary image for a
// job, and returns the path; a test cannot go on without it.
inline QString writeRandomImage(const QString &path, int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(seed);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the image");
    return path;
}

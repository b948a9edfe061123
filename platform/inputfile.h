#pragma once

#include <QCryptographicHash>
#include <QString>
#include <QtGlobal>

// A file read from its start to its end, whatever kind it is: a regular file,
// a pipe, a FIFO, a device, or standard input (FileName::standardStream). The
// end is where a read gives nothing more; the size, where there is one, only
// serves for progress. The bytes are hashed as they are read, since a pipe
// cannot be read a second time to find out what it gave.
class InputFile
{
public:
    explicit InputFile(const QString &name);
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // False with errorString() when the file cannot be opened.
    bool open();
    // Up to maxSize bytes; 0 at the end; -1 with errorString() on a failure.
    qint64 read(char *data, qint64 maxSize);
    // The size of a regular file; 0 when it is not known before the end (a pipe).
    qint64 knownSize() const { return m_knownSize; }
    QString errorString() const { return m_error; }
    // The name as messages show it.
    QString shownName() const;
    // The SHA-256 of the bytes read so far: of the whole file once read() gave 0.
    QByteArray sha256() const { return m_hash.result(); }

private:
    QString m_name;
    int m_fd = -1;
    bool m_ownsFd = false;
    qint64 m_knownSize = 0;
    QString m_error;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

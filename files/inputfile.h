#pragma once

#include <QCryptographicHash>
#include <QString>
#include <QtGlobal>

class FileWait;

// "NAME is not a regular file" when the file exists and is something else (a
// FIFO, a device, a folder); empty otherwise. For a file that is read again or
// watched, which only a regular file allows, and where the open of a FIFO
// would wait for a writer with nothing to give that wait up.
QString irregularFile(const QString &name);

// A file read from its start to its end, whatever kind it is: a regular file,
// a pipe, a FIFO, a device, or standard input (FileName::standardStream). The
// end is where a read gives nothing more; the size, where there is one, only
// serves for progress. The bytes are hashed as they are read, since a pipe
// cannot be read a second time to find out what it gave.
//
// Without a FileWait, opening a FIFO waits for its writer and a read waits for
// data, as they do for cat. With one, neither holds the program: the file is
// opened without blocking and every wait goes through the FileWait, which
// can give it up. Standard input stays blocking, since other programs share
// it; each read of it waits through the FileWait until it would not block.
class InputFile
{
public:
    explicit InputFile(const QString &name, FileWait *wait = nullptr);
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
    QString shownName() const { return shownName(m_name); }
    static QString shownName(const QString &name);
    // The SHA-256 of the bytes read so far: of the whole file once read() gave 0.
    QByteArray sha256() const { return m_hash.result(); }

private:
    bool waitUntilReadable();

    QString m_name;
    FileWait *m_wait;
    int m_fd = -1;
    // A FIFO opened without waiting reads as ended until a writer has come.
    bool m_awaitingWriter = false;
    // Standard input that is not a file: a read waits until it has data.
    bool m_readsWhenReady = false;
    bool m_ownsFd = false;
    qint64 m_knownSize = 0;
    QString m_error;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

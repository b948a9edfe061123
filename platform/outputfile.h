#pragma once

#include <QByteArray>
#include <QString>

class FileWait;

// A file written whole, chosen by what its name already is:
// - an existing regular file is replaced at once by a temporary file beside
//   it, with the old file's mode and owner, once all of it was written;
//   where the folder takes no new file, or the owner cannot be kept, the file
//   is written in place instead;
// - a name that does not exist yet is created the same way, through a
//   temporary file;
// - anything else that exists (a device, a FIFO, a terminal) is opened and
//   written directly, never replaced;
// - FileName::standardStream is standard output.
// Without a FileWait, opening a FIFO waits for its reader and a write waits
// until the reader takes it. With one, neither holds the program: the FIFO is
// tried again until a reader is there, and every wait goes through the
// FileWait, which can give it up. A reader that goes away fails the write
// ("Broken pipe"); it never ends the program.
class OutputFile
{
public:
    explicit OutputFile(const QString &name, FileWait *wait = nullptr);
    // An output that was not committed leaves what the name held as it was
    // and removes its temporary file.
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Opens the output, or creates its temporary file, so that a name that
    // cannot be written is known before the content is made. False with
    // errorString() on a failure.
    bool open();
    // Writes content as the whole file and completes it. False with
    // errorString() on a failure.
    bool commit(const QByteArray &content);

    QString errorString() const { return m_error; }
    // The name as messages show it.
    QString shownName() const;
    // The SHA-256 of the content, once commit() has written it.
    QByteArray sha256() const { return m_sha256; }

private:
    enum class Way { Replace, InPlace, Direct, StandardOutput };

    bool openRegular(const QByteArray &path, const struct stat &existing);
    bool openInPlace(const QByteArray &path);
    bool openDirect(const QByteArray &path, bool fifo);
    bool fail();
    // The FileWait gave the wait up.
    bool gaveUp();
    void closeOwned();

    QString m_name;
    FileWait *m_wait;
    Way m_way = Way::Direct;
    int m_fd = -1;
    QByteArray m_target;    // the file a temporary file replaces
    QByteArray m_temporary; // until it has taken the target's place
    QString m_error;
    QByteArray m_sha256;
};

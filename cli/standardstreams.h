#pragma once

#include <QIODevice>
#include <QString>

// Makes the standard streams safe for a job that must end through its own way
// out whatever becomes of them, before anything else is opened:
// - SIGPIPE is ignored, so a reader that went away (`| head`, a tee ended by
//   Ctrl-C) fails a write instead of ending the program in the middle of an
//   operation; a message that cannot be written is a lost message;
// - a stream that was closed (`>&-`) is held by a descriptor on which every
//   write, or read for stdin, fails with EBADF as on the closed one, so that
//   neither the port nor a file the job opens takes its number and gets the
//   messages.
void secureStandardStreams();

// Standard output for the results, written straight to its descriptor. The
// first write that fails (a full disk, a reader that went away, a closed
// descriptor) is remembered and no more are tried: the results are lost, and
// the command must not end as if they had reached their reader.
class StandardOutput : public QIODevice
{
public:
    StandardOutput();

    // Why results were lost; empty while every byte was written.
    QString failure() const { return m_failure; }
    // Whether they were lost because the reader had gone (EPIPE).
    bool readerGone() const { return m_readerGone; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QString m_failure;
    bool m_readerGone = false;
};

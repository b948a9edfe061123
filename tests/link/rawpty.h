#pragma once

#include "protocol/seriallink.h"
#include "transport/serialport.h"

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

// A bare pseudo-terminal: the test plays the part by writing to the master
// side, and the link opens the slave side like any serial adapter.
class RawPty
{
public:
    RawPty()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0)
            m_slaveName = QString::fromLatin1(ptsname(m_master));
    }
    ~RawPty() { hangUp(); }
    RawPty(const RawPty &) = delete;
    RawPty &operator=(const RawPty &) = delete;

    QString slaveName() const { return m_slaveName; }
    bool send(const QByteArray &bytes) const
    {
        return m_master >= 0 && ::write(m_master, bytes.constData(), bytes.size()) == bytes.size();
    }
    // Everything the host has written so far (waits up to 200 ms for the first byte).
    QByteArray received() const
    {
        QByteArray bytes;
        char chunk[256];
        for (int wait = 0; wait < 20 && bytes.isEmpty(); ++wait) {
            const int flags = fcntl(m_master, F_GETFL);
            fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
            ssize_t got;
            while ((got = ::read(m_master, chunk, sizeof chunk)) > 0)
                bytes.append(chunk, int(got));
            fcntl(m_master, F_SETFL, flags);
            if (bytes.isEmpty())
                usleep(10000);
        }
        return bytes;
    }
    // Closes the master: the adapter is gone.
    void hangUp()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    QString m_slaveName;
};

// The link opened on a fresh bare pty, as the program opens an adapter.
struct PtyLink
{
    PtyLink()
    {
        port.setPortName(pty.slaveName());
        port.open();
        port.applyLineSettings(ispLineSettings);
    }

    RawPty pty;
    SerialPort port;
    SerialLink link{port};
};

#pragma once

#include "transport/lineport.h"

#include <QByteArray>
#include <QSerialPort>
#include <QString>

// The serial port with exactly the operations the link needs. Every failing
// operation throws KelvraError with a message text.
class SerialPort final : public LinePort
{
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort &) = delete;
    SerialPort &operator=(const SerialPort &) = delete;

    // The device path, for example /dev/ttyUSB0.
    void setPortName(const QString &deviceName);
    QString portName() const;

    // Throws with what is wrong, in the user's terms: a missing device (and
    // the ports there are), one in use (and by whom), or one not permitted
    // (and the group that would permit it).
    void open() override;
    void close() override;
    bool isOpen() const override;

    // "19200,n,8,1": baud rate, parity (n, e, o), data bits, stop bits.
    void applyLineSettings(const QString &settings) override;
    // The time one character takes at the line settings applied last; 0 before any.
    double characterSeconds() const override { return m_characterSeconds; }

    // Queues the text and pushes it to the device without waiting for it to drain.
    void write(const QByteArray &text) override;

    // Characters received and not yet read.
    int bytesWaiting() override;
    char firstWaiting() override;
    // Drops the characters received and not yet read.
    void discard() override;

    // How many characters the next read() returns; 0 means all that are waiting.
    void setReadLength(int length) override;
    QByteArray read() override;

    // Stops (false) or restarts (true) the wake-ups for arriving characters; the
    // characters are kept by the driver meanwhile and taken once it restarts.
    void setReadNotification(bool enabled) override;

private:
    void throwIfClosed() const;
    // A hang-up (adapter pulled, pty closed) leaves the port "open" while it
    // raises read errors without end: close it and report it once.
    void throwIfLost();

    QSerialPort m_port;
    QString m_deviceName; // as given: QSerialPort keeps only "ttyUSB0" of "/dev/ttyUSB0"
    int m_readLength = 0;
    double m_characterSeconds = 0;
};

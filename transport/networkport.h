#pragma once

#include "base/clock.h"
#include "transport/lineport.h"
#include "transport/networkaddress.h"
#include "transport/telnet.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

// A port on another machine, served by a serial server such as ser2net: a
// raw byte stream (tcp://), or telnet with COM port control (rfc2217://),
// through which the rate and the framing are set on the server's line and
// its input is purged. The socket is the program's own, read from a socket
// notifier that a rest of the link switches off, as it does a local port's.
// Every message names HOST:PORT.
class NetworkPort final : public LinePort
{
public:
    // Its waits for the server are measured on clock.
    NetworkPort(const NetworkAddress &address, Clock &clock);
    ~NetworkPort() override;
    NetworkPort(const NetworkPort &) = delete;
    NetworkPort &operator=(const NetworkPort &) = delete;

    // Resolves the host, connects within a few seconds and, on an RFC 2217
    // port, agrees on COM port control; throws with what went wrong.
    void open() override;
    // Asked during every wait for the server; true gives the wait up at once
    // (a signal asked the program to stop): it throws, and the port closes.
    void setStopRequest(std::function<bool()> stopRequested) { m_stopRequested = std::move(stopRequested); }
    void close() override;
    bool isOpen() const override { return m_socket >= 0; }

    // On an RFC 2217 port the server sets its line and confirms each setting;
    // on a raw port they tell the pace the server's line runs at.
    void applyLineSettings(const QString &settings) override;
    double characterSeconds() const override { return m_characterSeconds; }
    // A segment lost twice: resent after the connection's retransmission
    // time-out, and again after twice that; 0.6 s at least.
    double deliveryAllowance() override;

    void write(const QByteArray &text) override;
    int bytesWaiting() override;
    char firstWaiting() override { return m_received.at(0); }
    // Drops what has arrived; an RFC 2217 server also drops what it holds.
    void discard() override;
    void setReadLength(int length) override { m_readLength = length; }
    QByteArray read() override;
    // While the notifier is off, the server may hold characters back: it
    // sends one small segment per character and waits once about ten are
    // unacknowledged, and the kernel acknowledges such segments as they are
    // read. The link finds them held back and wakes for the next to arrive.
    void setReadNotification(bool enabled) override;

private:
    bool telnet() const { return m_address.kind == NetworkAddress::Kind::ComPortControl; }
    // HOST:PORT for messages, escaped as a path is.
    QString name() const;
    [[noreturn]] void fail(const QString &reason);
    // Closes and throws when a stop was requested.
    void throwIfStopped();

    // One try at open().
    void connectOnce();
    void connectSocket();
    void agreeOnComPortControl();
    // Waits, letting events run, until done() or the seconds have passed;
    // false on time-out or a stop request.
    bool waitUntil(const std::function<bool()> &done, double seconds);
    // Sends a COM port control command and waits for the server's answer to it.
    QByteArray confirmed(Telnet::ComPort command, const QByteArray &value, const QString &what);

    // Takes what one read of the socket gives; false when it gave nothing.
    bool readSocket();
    void writeSocket();
    void sendBytes(const QByteArray &bytes);
    void take(const QByteArray &received);
    void takeCommand(const Telnet::Command &command);
    // What the server said before it closed a connection that never carried
    // the part's answers, quoted; empty otherwise.
    QString farewell() const;
    // The connection ended with the error (EPIPE for a close by the server).
    void loseWith(int error);
    // The connection ended: nothing more is read, and the next use says why.
    void lose(const QString &reason);
    void throwIfClosed() const;
    void throwIfLost();

    NetworkAddress m_address;
    Clock &m_clock;
    std::function<bool()> m_stopRequested;
    int m_socket = -1;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    bool m_readNotification = true;
    QByteArray m_received;
    QByteArray m_unsent;
    QString m_lost; // why the connection ended; empty while it holds
    bool m_turnedAway = false; // it ended before the link read anything
    QHostAddress m_peer; // the server's address that took the connection
    Telnet::Reader m_reader;
    Telnet::Options m_options;
    // The server's answers to COM port control commands, by command.
    QMap<std::uint8_t, QByteArray> m_answers;
    // Between a purge request and its answer, what arrives was sent before the purge.
    bool m_purging = false;
    bool m_anythingRead = false; // whether the link has read anything on this connection
    int m_readLength = 0;
    double m_characterSeconds = 0;
};

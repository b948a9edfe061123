#include "transport/networkport.h"

#include "base/filename.h"
#include "base/kelvraerror.h"
#include "transport/closingconnection.h"
#include "transport/linesettings.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSocketNotifier>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

// A host that neither answers nor refuses within this time is taken as gone.
constexpr double connectSeconds = 5;
// A telnet server answers the request for COM port control at once; a raw
// port passes it on to the part and never answers.
constexpr double agreementSeconds = 3;
// How long a COM port control server may take to confirm a setting or a purge.
constexpr double confirmationSeconds = 2;
// How long a server may hold the connection this machine closed last.
constexpr double heldConnectionSeconds = 5;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error)).toLower();
}

QString connectFailure(int error)
{
    if (error == ECONNREFUSED)
        return QStringLiteral("the connection was refused (is the server running, on that port?)");
    return systemText(error);
}

struct SocketAddress
{
    sockaddr_storage storage{};
    socklen_t length = 0;
};

SocketAddress socketAddress(const QHostAddress &host, quint16 port)
{
    SocketAddress address;
    if (host.protocol() == QAbstractSocket::IPv4Protocol) {
        auto *in = reinterpret_cast<sockaddr_in *>(&address.storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(host.toIPv4Address());
        address.length = sizeof(sockaddr_in);
    } else {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&address.storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = host.toIPv6Address();
        std::memcpy(&in6->sin6_addr, bytes.c, sizeof bytes.c);
        // A link-local address is reached only through the interface its zone names.
        if (!host.scopeId().isEmpty())
            in6->sin6_scope_id = QNetworkInterface::interfaceIndexFromName(host.scopeId());
        address.length = sizeof(sockaddr_in6);
    }
    return address;
}

std::uint8_t parityValue(char parity)
{
    return parity == 'e' ? Telnet::parityEven : parity == 'o' ? Telnet::parityOdd : Telnet::parityNone;
}

std::uint8_t answerCode(Telnet::ComPort command)
{
    return std::uint8_t(command) + Telnet::serverReply;
}

} // namespace

NetworkPort::NetworkPort(const NetworkAddress &address, Clock &clock) : m_address(address), m_clock(clock) {}

QString NetworkPort::name() const
{
    return FileName::shown(m_address.hostAndPort());
}

NetworkPort::~NetworkPort()
{
    close();
}

void NetworkPort::fail(const QString &reason)
{
    close();
    throw KelvraError(reason);
}

bool NetworkPort::waitUntil(const std::function<bool()> &done, double seconds)
{
    Clock &clock = m_clock;
    const double deadline = clock.seconds() + seconds;
    for (;;) {
        if (done())
            return true;
        if (m_stopRequested && m_stopRequested())
            return false;
        const double left = deadline - clock.seconds();
        if (left <= 0)
            return false;
        clock.waitForEvents(left);
    }
}

void NetworkPort::throwIfStopped()
{
    if (m_stopRequested && m_stopRequested())
        fail(QStringLiteral("The wait for %1 was given up.").arg(name()));
}

void NetworkPort::open()
{
    if (isOpen())
        return;
    // A server that serves one client at a time turns this one away while it
    // still holds the connection this machine closed a moment ago, after a
    // job or a partition; it lets that one go within a few seconds. That the
    // holder is ours shows while our end is still closing; over a lossy link
    // our end may be gone already (its reset lost on the way), so a server
    // that says why it turned us away ("Port already in use") is given the
    // same few seconds whoever holds the port.
    const double deadline = m_clock.seconds() + heldConnectionSeconds;
    for (;;) {
        try {
            connectOnce();
            return;
        } catch (const KelvraError &) {
            const bool mayBeOurs = !farewell().isEmpty() || hasClosingConnectionTo(m_peer, m_address.port);
            if (!m_turnedAway || !mayBeOurs || m_clock.seconds() >= deadline)
                throw;
        }
        constexpr double retrySeconds = 0.2;
        waitUntil([] { return false; }, retrySeconds);
        throwIfStopped();
    }
}

void NetworkPort::connectOnce()
{
    m_turnedAway = false;
    m_received.clear();
    m_unsent.clear();
    m_lost.clear();
    m_reader = {};
    m_options = {};
    m_answers.clear();
    m_purging = false;
    m_anythingRead = false;
    connectSocket();
    if (telnet()) {
        agreeOnComPortControl();
    } else if (hasClosingConnectionTo(m_peer, m_address.port)) {
        // A raw port says nothing when it takes a client; one that turns it
        // away says so at once, within the time TCP takes to resend it.
        waitUntil([this] { return !m_lost.isEmpty(); }, deliveryAllowance());
        throwIfLost();
    }
}

void NetworkPort::connectSocket()
{
    const double deadline = m_clock.seconds() + connectSeconds;
    QList<QHostAddress> addresses;
    if (const QHostAddress literal(m_address.host); !literal.isNull()) {
        if (!literal.scopeId().isEmpty() && QNetworkInterface::interfaceIndexFromName(literal.scopeId()) == 0)
            fail(QStringLiteral("Cannot connect to %1: this machine has no network interface %2.")
                     .arg(name(), FileName::shown(literal.scopeId())));
        addresses = {literal};
    } else {
        // Looked up off this thread, so that a name server that never answers
        // holds the connection up no longer than a host that never answers.
        QObject context;
        std::optional<QHostInfo> found;
        const int lookup = QHostInfo::lookupHost(m_address.host, &context,
                                                 [&found](const QHostInfo &info) { found = info; });
        if (!waitUntil([&found] { return found.has_value(); }, connectSeconds)) {
            QHostInfo::abortHostLookup(lookup);
            throwIfStopped();
            fail(QStringLiteral("Cannot connect to %1: the host name did not resolve within %2 s.")
                     .arg(name())
                     .arg(connectSeconds));
        }
        addresses = found->addresses();
        if (found->error() != QHostInfo::NoError || addresses.isEmpty())
            fail(QStringLiteral("Cannot connect to %1: the host name is not known.").arg(name()));
    }

    QString failure;
    for (const QHostAddress &host : addresses) {
        const SocketAddress address = socketAddress(host, m_address.port);
        const int socket = ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (socket < 0) {
            failure = systemText(errno);
            continue;
        }
        int error = 0;
        if (::connect(socket, reinterpret_cast<const sockaddr *>(&address.storage), address.length) != 0)
            error = errno;
        if (error == EINPROGRESS) {
            QSocketNotifier connected(socket, QSocketNotifier::Write);
            bool answered = false;
            QObject::connect(&connected, &QSocketNotifier::activated, [&answered] { answered = true; });
            if (!waitUntil([&answered] { return answered; }, deadline - m_clock.seconds())) {
                ::close(socket);
                throwIfStopped();
                fail(QStringLiteral("Cannot connect to %1: the host did not answer within %2 s.")
                         .arg(name())
                         .arg(connectSeconds));
            }
            socklen_t length = sizeof error;
            ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length);
        }
        if (error != 0) {
            ::close(socket);
            failure = connectFailure(error);
            continue;
        }
        // Each command is a few characters, and its answer is awaited before
        // the next goes out: Nagle's delay would hold every one back.
        const int noDelay = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        m_socket = socket;
        m_peer = host;
        break;
    }
    if (m_socket < 0)
        fail(QStringLiteral("Cannot connect to %1: %2.").arg(name(), failure));

    m_readNotifier = std::make_unique<QSocketNotifier>(m_socket, QSocketNotifier::Read);
    QObject::connect(m_readNotifier.get(), &QSocketNotifier::activated, [this] { readSocket(); });
    m_readNotifier->setEnabled(m_readNotification);
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_socket, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    QObject::connect(m_writeNotifier.get(), &QSocketNotifier::activated, [this] { writeSocket(); });
}

void NetworkPort::agreeOnComPortControl()
{
    sendBytes(m_options.request());
    const bool answered = waitUntil(
        [this] { return m_options.comPortControl() != Telnet::Options::Agreement::Pending || !m_lost.isEmpty(); },
        agreementSeconds);
    throwIfStopped();
    throwIfLost();
    if (!answered)
        // A server that takes one client at a time may keep the next waiting
        // in silence, as a raw port with a quiet part behind it does: the
        // reply names both.
        fail(QStringLiteral("%1 did not take up telnet COM port control (RFC 2217) within %2 s: it may be "
                            "serving another client (a server that takes one client at a time says nothing "
                            "to the next), or it is a raw port, to be given as tcp://%1.")
                 .arg(name())
                 .arg(agreementSeconds));
    if (m_options.comPortControl() == Telnet::Options::Agreement::Refused)
        fail(QStringLiteral("%1 refuses telnet COM port control (RFC 2217); give its server the "
                            "rfc2217 option, or give tcp://%1 for a raw port.")
                 .arg(name()));
}

void NetworkPort::close()
{
    m_readNotifier.reset();
    m_writeNotifier.reset();
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    m_lost.clear();
}

void NetworkPort::applyLineSettings(const QString &settings)
{
    const std::optional<LineSettings> line = LineSettings::parse(settings);
    if (!line)
        throw KelvraError(QStringLiteral("Invalid line settings: %1").arg(settings));
    throwIfClosed();
    throwIfLost();
    if (telnet()) {
        struct Setting
        {
            Telnet::ComPort command;
            QByteArray value;
            QString what;
        };
        const QList<Setting> wanted = {
            {Telnet::ComPort::SetBaudRate, Telnet::baudRateValue(std::uint32_t(line->baud)),
             QStringLiteral("the rate of %1 baud").arg(line->baud)},
            {Telnet::ComPort::SetDataSize, QByteArray(1, char(line->dataBits)),
             QStringLiteral("%1 data bits").arg(line->dataBits)},
            {Telnet::ComPort::SetParity, QByteArray(1, char(parityValue(line->parity))),
             QStringLiteral("the parity %1").arg(QLatin1Char(line->parity))},
            {Telnet::ComPort::SetStopSize, QByteArray(1, char(line->stopBits)),
             QStringLiteral("%1 stop bit(s)").arg(line->stopBits)},
        };
        // All four go out at once; the server confirms each when its line has taken it.
        QByteArray commands;
        for (const Setting &setting : wanted) {
            m_answers.remove(answerCode(setting.command));
            commands += Telnet::comPortCommand(setting.command, setting.value);
        }
        sendBytes(commands);
        waitUntil(
            [&] {
                return !m_lost.isEmpty()
                    || std::all_of(wanted.begin(), wanted.end(), [this](const Setting &setting) {
                           return m_answers.contains(answerCode(setting.command));
                       });
            },
            confirmationSeconds);
        throwIfStopped();
        throwIfLost();
        for (const Setting &setting : wanted) {
            const auto answer = m_answers.constFind(answerCode(setting.command));
            if (answer == m_answers.cend())
                throw KelvraError(QStringLiteral("%1 did not confirm %2 within %3 s.")
                                      .arg(name(), setting.what)
                                      .arg(confirmationSeconds));
            if (*answer != setting.value)
                throw KelvraError(QStringLiteral("%1 did not take %2.").arg(name(), setting.what));
        }
    }
    m_characterSeconds = line->characterSeconds();
}

double NetworkPort::deliveryAllowance()
{
    // Linux keeps the retransmission time-out at 200 ms or more; over a long
    // round trip the connection's own is longer.
    constexpr double shortestRetransmission = 0.2;
    double retransmission = shortestRetransmission;
    tcp_info info{};
    socklen_t length = sizeof info;
    if (isOpen() && ::getsockopt(m_socket, IPPROTO_TCP, TCP_INFO, &info, &length) == 0)
        retransmission = std::max(retransmission, info.tcpi_rto / 1e6);
    // TCP doubles the time-out for the second resend.
    return 3 * retransmission;
}

void NetworkPort::write(const QByteArray &text)
{
    throwIfClosed();
    throwIfLost();
    sendBytes(telnet() ? Telnet::escaped(text) : text);
    throwIfLost();
}

int NetworkPort::bytesWaiting()
{
    throwIfClosed();
    throwIfLost();
    return int(m_received.size());
}

void NetworkPort::discard()
{
    m_received.clear();
    if (!isOpen() || !m_lost.isEmpty())
        return;
    if (!telnet()) {
        // What the socket holds arrived before the drain, as a serial driver's
        // buffer it empties.
        while (readSocket())
            m_received.clear();
        return;
    }
    // What the server still holds from its line, and what is on its way, ends
    // with the server's answer to the purge.
    m_answers.remove(answerCode(Telnet::ComPort::PurgeData));
    m_purging = true;
    sendBytes(Telnet::comPortCommand(Telnet::ComPort::PurgeData, QByteArray(1, char(Telnet::purgeReceived))));
    const bool answered = waitUntil(
        [this] { return !m_lost.isEmpty() || m_answers.contains(answerCode(Telnet::ComPort::PurgeData)); },
        confirmationSeconds);
    m_purging = false;
    throwIfStopped();
    throwIfLost();
    if (!answered)
        throw KelvraError(QStringLiteral("%1 did not confirm the purge of its input within %2 s.")
                              .arg(name())
                              .arg(confirmationSeconds));
}

QByteArray NetworkPort::read()
{
    throwIfClosed();
    const qsizetype length = m_readLength > 0 ? std::min<qsizetype>(m_readLength, m_received.size())
                                              : m_received.size();
    QByteArray text = m_received.left(length);
    m_received.remove(0, length);
    m_anythingRead = m_anythingRead || !text.isEmpty();
    return text;
}

QString NetworkPort::farewell() const
{
    // A server that turns a client away (ser2net: "Port already in use")
    // says so in a line before it closes; a part's answers are no such line.
    const QByteArray line = m_received.trimmed();
    const bool printable = std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c <= '~'; });
    if (m_anythingRead || line.isEmpty() || line.size() > 80 || !printable)
        return {};
    return QStringLiteral(" (\"%1\")").arg(QString::fromLatin1(line));
}

void NetworkPort::setReadNotification(bool enabled)
{
    m_readNotification = enabled;
    if (m_readNotifier && m_lost.isEmpty())
        m_readNotifier->setEnabled(enabled);
}

bool NetworkPort::readSocket()
{
    char buffer[16384];
    const ssize_t count = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
    const int error = errno;
    if (count > 0) {
        take(QByteArray(buffer, count));
        return true;
    }
    if (count == 0)
        loseWith(EPIPE);
    else if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR)
        loseWith(error);
    return false;
}

void NetworkPort::loseWith(int error)
{
    // A server that closes while this side still sends makes the close a
    // reset, which may take its last words with it.
    const QString said = farewell();
    if (error == EPIPE)
        lose(QStringLiteral("The connection to %1 was closed by the server%2.").arg(name(), said));
    else if (error == ECONNRESET)
        lose(QStringLiteral("The connection to %1 was reset by the server%2.").arg(name(), said));
    else
        lose(QStringLiteral("The connection to %1 was lost: %2.").arg(name(), systemText(error)));
}

void NetworkPort::take(const QByteArray &received)
{
    if (!telnet()) {
        m_received += received;
        return;
    }
    m_reader.take(received, m_received, [this](const Telnet::Command &command) { takeCommand(command); });
}

void NetworkPort::takeCommand(const Telnet::Command &command)
{
    if (command.verb != Telnet::sb) {
        if (const QByteArray answer = m_options.answer(command); !answer.isEmpty())
            sendBytes(answer);
        return;
    }
    // The server's notifications of line and modem state carry nothing the link uses.
    if (command.option != Telnet::comPortOption || command.content.isEmpty())
        return;
    const auto code = std::uint8_t(command.content.at(0));
    m_answers.insert(code, command.content.mid(1));
    if (code == answerCode(Telnet::ComPort::PurgeData) && m_purging) {
        m_received.clear();
        m_purging = false;
    }
}

void NetworkPort::sendBytes(const QByteArray &bytes)
{
    if (!m_lost.isEmpty())
        return;
    if (!m_unsent.isEmpty()) {
        m_unsent += bytes;
        return;
    }
    const ssize_t sent = ::send(m_socket, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        loseWith(errno);
        return;
    }
    // The socket's buffer is full: the rest goes once it takes more.
    const qsizetype done = std::max<qsizetype>(sent, 0);
    if (done < bytes.size()) {
        m_unsent = bytes.mid(done);
        m_writeNotifier->setEnabled(true);
    }
}

void NetworkPort::writeSocket()
{
    const QByteArray unsent = std::exchange(m_unsent, {});
    m_writeNotifier->setEnabled(false);
    sendBytes(unsent);
}

void NetworkPort::lose(const QString &reason)
{
    if (!m_lost.isEmpty())
        return;
    m_lost = reason;
    m_turnedAway = !m_anythingRead;
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
}

void NetworkPort::throwIfClosed() const
{
    if (!isOpen())
        throw KelvraError(QStringLiteral("Port not open"));
}

void NetworkPort::throwIfLost()
{
    if (m_lost.isEmpty())
        return;
    const QString reason = m_lost;
    close();
    throw KelvraError(reason);
}

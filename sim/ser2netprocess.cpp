/*
 * Picks a port for each connection, writes them into a YAML file, runs ser2net on it as a child
 * process and polls until each port is in use. The ports must be settled before the configuration
 * is written, since its text contains them. stop() leaves both the ports and the file as they are,
 * which is what lets start() run again on the same addresses.
 */
#include "sim/ser2netprocess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Room for an IPv4 or an IPv6 address; `length` is the size of the one in use, which bind() needs
// to be told.
struct ProbeAddress
{
    sockaddr_storage storage{};
    socklen_t length = 0;
};

ProbeAddress probeAddress(const QString &host, quint16 port)
{
    ProbeAddress address;
    // Only an IPv6 address has a colon. The host must be numeric, as inet_pton() looks up no
    // names.
    if (host.contains(QLatin1Char(':'))) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&address.storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        ::inet_pton(AF_INET6, qPrintable(host), &in6->sin6_addr);
        address.length = sizeof(sockaddr_in6);
    } else {
        auto *in = reinterpret_cast<sockaddr_in *>(&address.storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        ::inet_pton(AF_INET, qPrintable(host), &in->sin_addr);
        address.length = sizeof(sockaddr_in);
    }
    return address;
}

// A port nobody listens on now; ser2net takes it up a moment later.
quint16 freePort(const QString &host)
{
    // Port 0 makes the kernel choose a free port at the bind; getsockname() then writes the chosen
    // one over the address.
    ProbeAddress address = probeAddress(host, 0);
    const int probe = ::socket(address.storage.ss_family, SOCK_STREAM, 0);
    ::bind(probe, reinterpret_cast<sockaddr *>(&address.storage), address.length);
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&address.storage), &address.length);
    ::close(probe);
    const auto *in = reinterpret_cast<const sockaddr_in *>(&address.storage);
    const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(&address.storage);
    return ntohs(address.storage.ss_family == AF_INET6 ? in6->sin6_port : in->sin_port);
}

// Whether something listens on the port: a bind to it fails, though the
// connections of a server stopped before may linger on it. A connection to
// find out would make ser2net open the device, and hold it a moment.
bool listens(const QString &host, quint16 port)
{
    const ProbeAddress address = probeAddress(host, port);
    const int probe = ::socket(address.storage.ss_family, SOCK_STREAM, 0);
    // On Linux this lets the bind pass over old connections in TIME_WAIT but not over a listening
    // socket. Without it, a restart could take leftovers of the previous run for the new server.
    const int reuse = 1;
    ::setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    const bool taken = ::bind(probe, reinterpret_cast<const sockaddr *>(&address.storage), address.length) != 0;
    ::close(probe);
    return taken;
}

} // namespace

QString Ser2NetConnection::url() const
{
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return QStringLiteral("%1://%2:%3")
        .arg(comPortControl ? QStringLiteral("rfc2217") : QStringLiteral("tcp"), shownHost)
        .arg(port);
}

Ser2NetProcess::Ser2NetProcess(QList<Ser2NetConnection> connections) : m_connections(std::move(connections))
{
    for (Ser2NetConnection &connection : m_connections)
        connection.port = freePort(connection.host);
    writeConfiguration();
}

Ser2NetProcess::~Ser2NetProcess()
{
    // Ends the child with SIGTERM first; QProcess's own destructor would kill it outright.
    stop();
}

QString Ser2NetProcess::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("ser2net"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
}

bool Ser2NetProcess::start()
{
    if (program().isEmpty())
        return false;
    // -n keeps it in the foreground, a child of this process; -u leaves the
    // ptys without UUCP lock files.
    m_process.start(program(), {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"), configuration(),
                                QStringLiteral("-P"), m_folder.filePath(QStringLiteral("ser2net.pid"))});
    if (!m_process.waitForStarted(5'000))
        return false;
    // One deadline covers all the connections together, not five seconds for each. Giving up
    // leaves the child running until stop() or the destructor ends it.
    const QDeadlineTimer deadline(5'000);
    for (const Ser2NetConnection &connection : m_connections) {
        while (!listens(connection.host, connection.port)) {
            if (deadline.hasExpired() || m_process.state() != QProcess::Running)
                return false;
            QThread::msleep(10);
        }
    }
    return true;
}

void Ser2NetProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    // A child held by SIGSTOP does not act on SIGTERM until it is continued, but SIGKILL ends it
    // even so. Waiting also brings QProcess's state up to date, which the next start() relies on.
    if (!m_process.waitForFinished(5'000)) {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(5'000);
    }
}

QString Ser2NetProcess::configuration() const
{
    return m_folder.filePath(QStringLiteral("ser2net.yaml"));
}

void Ser2NetProcess::writeConfiguration() const
{
    // Without nodelay ser2net leaves Nagle's delay on, and every character of
    // an answer after the first waits for the acknowledgement of the one before.
    QString yaml;
    for (qsizetype i = 0; i < m_connections.size(); ++i) {
        const Ser2NetConnection &connection = m_connections.at(i);
        yaml += QStringLiteral("connection: &board%1\n"
                               "  accepter: %2tcp(nodelay=true),%3,%4\n"
                               "  connector: serialdev,%5,19200n81,local\n"
                               "  options:\n"
                               "    chardelay: %6\n")
                    .arg(i)
                    .arg(connection.comPortControl ? QStringLiteral("telnet(rfc2217),") : QString(), connection.host)
                    .arg(connection.port)
                    .arg(connection.device, connection.charDelay ? QStringLiteral("true") : QStringLiteral("false"));
    }
    setConfiguration(yaml);
}

void Ser2NetProcess::setConfiguration(const QString &yaml) const
{
    QFile file(configuration());
    // Opening for writing alone empties the file, so a shorter configuration keeps no tail of the
    // longer one before it.
    if (file.open(QIODevice::WriteOnly))
        file.write(yaml.toUtf8());
}

void Ser2NetProcess::signal(int number)
{
    // The process ID is 0 when no child runs, and kill() with 0 would signal this process's own
    // group.
    if (const qint64 pid = m_process.processId(); pid > 0)
        ::kill(pid_t(pid), number);
}

#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

// One port a ser2net exports: the serial device behind it, how it is served,
// and the TCP port it listens on (0 until the server picks a free one).
struct Ser2NetConnection
{
    QString device;
    bool comPortControl = false; // rfc2217:// rather than tcp://
    bool charDelay = false;      // ser2net's default wait after each character
    QString host = QStringLiteral("127.0.0.1"); // the address it listens on
    quint16 port = 0;

    QString url() const
    {
        return QStringLiteral("%1://%2:%3")
            .arg(comPortControl ? QStringLiteral("rfc2217") : QStringLiteral("tcp"),
                 host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host)
            .arg(port);
    }
};

// A real ser2net, started on free local ports with its YAML configuration in
// a folder of its own, and stopped by its process ID. It can be stopped and
// started again on the same ports, as an operator restarts it.
class Ser2NetServer
{
public:
    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("ser2net"), {"/usr/sbin", "/usr/bin"}); }

    explicit Ser2NetServer(QList<Ser2NetConnection> connections) : m_connections(std::move(connections))
    {
        for (Ser2NetConnection &connection : m_connections)
            connection.port = freePort();
        writeConfiguration();
        start();
    }
    ~Ser2NetServer() { stop(); }
    Ser2NetServer(const Ser2NetServer &) = delete;
    Ser2NetServer &operator=(const Ser2NetServer &) = delete;

    const Ser2NetConnection &connection(int index) const { return m_connections.at(index); }
    QString url(int index) const { return m_connections.at(index).url(); }
    QString configuration() const { return m_folder.filePath(QStringLiteral("ser2net.yaml")); }

    // Returns once every port listens; the test cannot go on otherwise.
    void start()
    {
        // -n keeps it in the foreground, a child of the test; -u leaves the
        // ptys without UUCP lock files.
        m_process.start(program(), {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"), configuration(),
                                    QStringLiteral("-P"), m_folder.filePath(QStringLiteral("ser2net.pid"))});
        if (!m_process.waitForStarted(5'000))
            qFatal("ser2net did not start");
        for (const Ser2NetConnection &connection : m_connections) {
            if (!QTest::qWaitFor([&] { return listens(connection.host, connection.port); }, 5'000))
                qFatal("ser2net does not listen on port %d", connection.port);
        }
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(5'000)) {
            ::kill(pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished(5'000);
        }
    }

private:
    // A port nobody listens on now; ser2net takes it up a moment later.
    static quint16 freePort()
    {
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(probe, reinterpret_cast<sockaddr *>(&address), length);
        ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
        ::close(probe);
        return ntohs(address.sin_port);
    }

    // Whether something listens on the port: a bind to it fails, though the
    // connections of a server stopped before may linger on it. A connection
    // to find out would make ser2net open the device, and hold it a moment.
    static bool listens(const QString &host, quint16 port)
    {
        const bool ipv6 = host.contains(QLatin1Char(':'));
        const int probe = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        const int reuse = 1;
        ::setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        sockaddr_storage address{};
        socklen_t length = 0;
        if (ipv6) {
            auto *in6 = reinterpret_cast<sockaddr_in6 *>(&address);
            in6->sin6_family = AF_INET6;
            in6->sin6_port = htons(port);
            ::inet_pton(AF_INET6, qPrintable(host), &in6->sin6_addr);
            length = sizeof(sockaddr_in6);
        } else {
            auto *in = reinterpret_cast<sockaddr_in *>(&address);
            in->sin_family = AF_INET;
            in->sin_port = htons(port);
            ::inet_pton(AF_INET, qPrintable(host), &in->sin_addr);
            length = sizeof(sockaddr_in);
        }
        const bool taken = ::bind(probe, reinterpret_cast<sockaddr *>(&address), length) != 0;
        ::close(probe);
        return taken;
    }

    void writeConfiguration() const
    {
        QString yaml;
        for (qsizetype i = 0; i < m_connections.size(); ++i) {
            const Ser2NetConnection &connection = m_connections.at(i);
            yaml += QStringLiteral("connection: &board%1\n"
                                   "  accepter: %2tcp(nodelay=true),%6,%3\n"
                                   "  connector: serialdev,%4,19200n81,local\n"
                                   "  options:\n"
                                   "    chardelay: %5\n")
                        .arg(i)
                        .arg(connection.comPortControl ? QStringLiteral("telnet(rfc2217),") : QString())
                        .arg(connection.port)
                        .arg(connection.device)
                        .arg(connection.charDelay ? QStringLiteral("true") : QStringLiteral("false"))
                        .arg(connection.host);
        }
        QFile file(configuration());
        if (!file.open(QIODevice::WriteOnly) || file.write(yaml.toUtf8()) < 0)
            qFatal("cannot write the ser2net configuration");
    }

    QList<Ser2NetConnection> m_connections;
    QTemporaryDir m_folder;
    QProcess m_process;
};

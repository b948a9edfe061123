#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <pwd.h>
#include <unistd.h>

// A PostgreSQL 15 server of a test's own: a new cluster in a temporary
// folder, listening on a free port of 127.0.0.1 only (and a socket in the
// folder), with every local connection trusted. The server refuses to run as
// root, so under root it runs as the user `postgres`, which owns the folder.
// It is stopped by its process id (postmaster.pid), never by name.
class PostgresServer
{
public:
    static QString program(const QString &name) { return QStringLiteral("/usr/lib/postgresql/15/bin/") + name; }

    // Whether this machine has the server's programs.
    static bool installed() { return QFile::exists(program(QStringLiteral("postgres"))); }

    // With `settings`, lines added to postgresql.conf, and `access`, lines of
    // pg_hba.conf before the test's own (the role postgres trusted on 127.0.0.1).
    explicit PostgresServer(const QByteArray &settings = {}, const QByteArray &access = {})
    {
        if (!m_dir.isValid() || !ownedByServerUser(m_dir.path()))
            return;
        QProcess initdb;
        initdb.setProcessChannelMode(QProcess::MergedChannels);
        start(initdb, program(QStringLiteral("initdb")),
              {QStringLiteral("-D"), dataFolder(), QStringLiteral("--auth=trust"), QStringLiteral("-U"),
               QStringLiteral("postgres"), QStringLiteral("--no-sync")});
        if (!initdb.waitForFinished(120'000) || initdb.exitCode() != 0) {
            m_error = QStringLiteral("initdb failed: ") + QString::fromLocal8Bit(initdb.readAll());
            return;
        }
        if (!appendTo(QStringLiteral("postgresql.conf"), settings, QIODevice::Append)
            || !appendTo(QStringLiteral("pg_hba.conf"),
                         "host all postgres 127.0.0.1/32 trust\nlocal all postgres trust\n" + access,
                         QIODevice::Truncate)) {
            m_error = QStringLiteral("cannot write the cluster's settings");
            return;
        }
        m_port = freePort();
        startServer();
    }
    ~PostgresServer() { stop(); }
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    bool running() const { return m_running; }
    QString error() const { return m_error; }
    int port() const { return m_port; }

    // The connection string of a role on the database (at first "postgres").
    QString conninfo(const QString &user = QStringLiteral("postgres")) const
    {
        return QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=%3").arg(m_port).arg(m_database, user);
    }
    // conninfo() and psql() connect to this database from now on.
    void useDatabase(const QString &name) { m_database = name; }

    // Runs SQL through psql as the role; its exit status and what it printed.
    std::pair<int, QString> psql(const QString &sql, const QString &user = QStringLiteral("postgres")) const
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program(QStringLiteral("psql")),
                      {conninfo(user), QStringLiteral("-X"), QStringLiteral("-qAt"), QStringLiteral("-v"),
                       QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"), sql});
        if (!process.waitForFinished(60'000))
            return {-1, QStringLiteral("psql did not finish")};
        return {process.exitCode(), QString::fromLocal8Bit(process.readAll()).trimmed()};
    }

    // Ends the server at once, as a crash would (SIGQUIT: no checkpoint,
    // the next start recovers from the write-ahead log), and starts it again.
    bool crashAndRestart()
    {
        stop(SIGQUIT);
        startServer();
        return m_running;
    }

    // Starts the server again after stop(), on its port.
    bool start()
    {
        if (!m_running)
            startServer();
        return m_running;
    }

    // Stops the server by its process id; a fast shutdown unless told otherwise.
    void stop(int signal = SIGINT)
    {
        if (!m_running)
            return;
        m_running = false;
        QFile pidFile(QDir(dataFolder()).filePath(QStringLiteral("postmaster.pid")));
        const pid_t pid = pidFile.open(QIODevice::ReadOnly) ? pid_t(pidFile.readLine().trimmed().toInt()) : 0;
        if (pid > 0 && ::kill(pid, signal) == 0) {
            QElapsedTimer waited;
            waited.start();
            while (::kill(pid, 0) == 0 && waited.elapsed() < 60'000)
                QThread::msleep(20);
        }
        m_server.waitForFinished(10'000);
    }

private:
    QString dataFolder() const { return m_dir.filePath(QStringLiteral("data")); }

    static bool asRoot() { return ::geteuid() == 0; }

    bool appendTo(const QString &name, const QByteArray &text, QIODevice::OpenModeFlag mode) const
    {
        QFile file(QDir(dataFolder()).filePath(name));
        return file.open(QIODevice::WriteOnly | mode) && file.write('\n' + text) == text.size() + 1;
    }

    // Under root, the programs run as `postgres` in a folder it owns.
    bool ownedByServerUser(const QString &folder)
    {
        if (!asRoot())
            return true;
        const passwd *user = ::getpwnam("postgres");
        if (!user || ::chown(folder.toLocal8Bit().constData(), user->pw_uid, user->pw_gid) != 0) {
            m_error = QStringLiteral("no user postgres to run the server as");
            return false;
        }
        return true;
    }

    static void start(QProcess &process, const QString &programPath, const QStringList &arguments)
    {
        if (asRoot())
            process.start(QStringLiteral("runuser"),
                          QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                                      programPath}
                              + arguments);
        else
            process.start(programPath, arguments);
    }

public:
    // A port of 127.0.0.1 that no one listens on now, below the range the
    // system gives out for outgoing connections: a server stopped during a
    // test starts again on its port, which a client's connection (of this
    // test, or of another test running meanwhile) must not have taken.
    static int freePort()
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            const int port = QRandomGenerator::global()->bounded(20000, 32000);
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address = {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(quint16(port));
            const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
            ::close(fd);
            if (bound)
                return port;
        }
        return 0;
    }

private:

    void startServer()
    {
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        start(m_server, program(QStringLiteral("postgres")),
              {QStringLiteral("-D"), dataFolder(), QStringLiteral("-p"), QString::number(m_port),
               QStringLiteral("-k"), m_dir.path(), QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1")});
        QElapsedTimer waited;
        waited.start();
        m_running = true;
        while (waited.elapsed() < 60'000) {
            if (psql(QStringLiteral("SELECT 1"), QStringLiteral("postgres")).first == 0)
                return;
            if (m_server.state() == QProcess::NotRunning)
                break;
            QThread::msleep(100);
        }
        m_running = false;
        m_error = QStringLiteral("the server did not start: ") + QString::fromLocal8Bit(m_server.readAll());
    }

    QTemporaryDir m_dir;
    QProcess m_server;
    int m_port = 0;
    QString m_database = QStringLiteral("postgres");
    bool m_running = false;
    QString m_error;
};

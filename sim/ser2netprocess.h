#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// One port a ser2net exports: the serial device behind it, how it is served,
// and the TCP port it listens on (picked free by Ser2NetProcess).
struct Ser2NetConnection
{
    QString device;
    bool comPortControl = false; // telnet with RFC 2217, rfc2217://; else raw, tcp://
    bool charDelay = false;      // ser2net's default wait after each character from the line
    QString host = QStringLiteral("127.0.0.1"); // the address it listens on
    quint16 port = 0;

    // How kelvra names the port: rfc2217://127.0.0.1:PORT, tcp://[::1]:PORT.
    QString url() const;
};

// A real ser2net serving simulated parts' ptys over TCP, for the benchmark
// and the tests: picks free local ports as it is made and starts on them, with its YAML configuration in
// a temporary folder, and stopped by its process ID. It can be stopped and
// started again on the same ports, as an operator restarts it.
class Ser2NetProcess
{
public:
    // Picks the ports and writes the configuration; start() starts it.
    explicit Ser2NetProcess(QList<Ser2NetConnection> connections);
    ~Ser2NetProcess();
    Ser2NetProcess(const Ser2NetProcess &) = delete;
    Ser2NetProcess &operator=(const Ser2NetProcess &) = delete;

    // The ser2net program; empty when it is not installed.
    static QString program();

    const Ser2NetConnection &connection(int index) const { return m_connections.at(index); }
    QString url(int index) const { return m_connections.at(index).url(); }

    // Serves this configuration instead of the one made of the connections,
    // which still tell the ports to wait for.
    void setConfiguration(const QString &yaml) const;

    // Starts ser2net; true once every port listens, within five seconds.
    bool start();
    void stop();
    // Sends the running server a signal: SIGSTOP holds it as a hung server
    // is held, with its connections open, until SIGCONT.
    void signal(int number);

private:
    QString configuration() const;
    void writeConfiguration() const;

    QList<Ser2NetConnection> m_connections;
    QTemporaryDir m_folder;
    QProcess m_process;
};

#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A kelvra-sim program running as a child process, for parts that must live
// outside this process (their CPU time is then not ours) or be reached
// through a port name. It ends with the object.
class SimProcess
{
public:
    SimProcess(const QString &program, const QStringList &arguments);
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // The pty the part serves; empty when kelvra-sim did not start.
    QString port() const { return m_port; }
    // Sends one of kelvra-sim's commands ("off", "on") and waits until it is
    // done; false when kelvra-sim did not say so within ten seconds.
    bool command(const QByteArray &line);

private:
    QProcess m_process;
    QString m_port;
};

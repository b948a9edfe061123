#pragma once

#include "tests/support/cliprocess.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/types.h>

// kelvra-cli running against a part, stopped by signals at a chosen moment.
class CliUnderSignal
{
public:
    // Its standard input is a pipe: closed at once, or held open with nothing in it.
    enum class Input { Closed, Silent };

    explicit CliUnderSignal(const QStringList &arguments,
                            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                            Input input = Input::Closed)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setReadChannel(QProcess::StandardError);
        m_process.start(builtProgram(QStringLiteral("kelvra-cli")), arguments);
        if (input == Input::Closed)
            m_process.closeWriteChannel();
    }
    // Waits until stderr shows text; false after ten seconds without it.
    bool waitFor(const QString &text)
    {
        while (!m_err.contains(text) && m_process.waitForReadyRead(10'000))
            m_err += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_err.contains(text);
    }
    // Only while it runs: kill(0) would signal the test's own process group.
    void send(int signal)
    {
        if (const qint64 pid = m_process.processId(); pid > 0)
            ::kill(pid_t(pid), signal);
    }
    // The exit status once the program has ended by itself (-1 if it did not
    // within 20 seconds, or was killed).
    int finish()
    {
        // waitForFinished() is false for a process that has already ended, as
        // one may have while the test waited between two signals.
        const bool ended =
            m_process.state() == QProcess::NotRunning || m_process.waitForFinished(20'000);
        if (!ended || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        m_err += QString::fromLocal8Bit(m_process.readAllStandardError());
        m_out = QString::fromLocal8Bit(m_process.readAllStandardOutput());
        return m_process.exitCode();
    }
    QString err() const { return m_err; }
    // What it wrote to stdout, once finish() has returned.
    QString out() const { return m_out; }

private:
    QProcess m_process;
    QString m_err;
    QString m_out;
};

#pragma once

#include "sim/simprocess.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A program of this build: kelvra-cli or kelvra-sim.
inline QString builtProgram(const QString &name)
{
    return QDir(qEnvironmentVariable("KELVRA_BIN_DIR")).filePath(name);
}

// The environment of a run with a settings folder of its own, which neither
// the user's settings nor the KELVRA_PORT, KELVRA_PART and KELVRA_OSC
// defaults reach.
inline QProcessEnvironment isolatedEnvironment(const QString &configHome)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    for (const char *name : {"KELVRA_PORT", "KELVRA_PART", "KELVRA_OSC"})
        env.remove(QLatin1String(name));
    return env;
}

// How a run of kelvra-cli ended: its exit status, stdout and stderr.
struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// A program run with no terminal on any side, as a script runs it: stdin
// gives input and ends, so no question is asked. A run that does not finish
// within a minute gives exit status -1.
inline CliRun runProgram(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment, const QByteArray &input = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60'000))
        return {-1, {}, QStringLiteral("did not finish")};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// kelvra-cli, run as runProgram runs it.
inline CliRun runCli(const QStringList &arguments,
                     const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                     const QByteArray &input = {})
{
    return runProgram(builtProgram(QStringLiteral("kelvra-cli")), arguments, environment, input);
}

// kelvra-sim of this build as a child process, for runs that share one part,
// need a fault or reach the part through a port name; a test cannot go on
// without it.
class BuiltSim : public SimProcess
{
public:
    explicit BuiltSim(const QStringList &arguments)
        : SimProcess(builtProgram(QStringLiteral("kelvra-sim")), arguments)
    {
        if (port().isEmpty())
            qFatal("kelvra-sim printed no port");
    }
};

#include "sim/simprocess.h"

SimProcess::SimProcess(const QString &program, const QStringList &arguments)
{
    m_process.start(program, arguments);
    // kelvra-sim prints the pty's path as its first line once it serves it.
    if (m_process.waitForReadyRead(10'000))
        m_port = QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

SimProcess::~SimProcess()
{
    m_process.terminate();
    m_process.waitForFinished(5'000);
}

bool SimProcess::command(const QByteArray &line)
{
    m_process.write(line + '\n');
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(10'000))
            return false;
    }
    return m_process.readLine().trimmed() == line.split(' ').first();
}

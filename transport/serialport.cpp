#include "transport/serialport.h"

#include "base/filename.h"
#include "base/kelvraerror.h"
#include "transport/linesettings.h"
#include "transport/lowlatency.h"
#include "transport/portdiagnosis.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStringList>

#include <cerrno>
#include <sys/file.h>

namespace {

bool isLossOfDevice(QSerialPort::SerialPortError error)
{
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError
        || error == QSerialPort::WriteError;
}

} // namespace

SerialPort::SerialPort() = default;
SerialPort::~SerialPort() = default;

void SerialPort::setPortName(const QString &deviceName)
{
    m_deviceName = deviceName;
    m_port.setPortName(deviceName);
}

QString SerialPort::portName() const
{
    return m_deviceName;
}

void SerialPort::open()
{
    // Qt takes over a lock file whose process runs but is no Qt program, as
    // minicom's; that process still holds the device.
    const PortCondition before = currentCondition(m_deviceName);
    if (before.state == PortCondition::State::InUse
        && before.holder->pid != QCoreApplication::applicationPid())
        throw KelvraError(portConditionText(m_deviceName, before, {}, {}));

    // The device itself, whatever name it was given by: a link and the node it
    // points to are one port, with one lock file. Root passes the kernel's
    // exclusive flag, so an advisory lock on the open device keeps a second
    // opener out under any name.
    const QString node = QFileInfo(m_deviceName).canonicalFilePath();
    m_port.setPortName(node.isEmpty() ? m_deviceName : node);
    removeLeftBehindLockFiles(m_deviceName);
    if (m_port.open(QIODevice::ReadWrite)) {
        m_port.clearError();
        if (::flock(int(m_port.handle()), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            m_port.close();
            throw KelvraError(portConditionText(m_deviceName, lockHeldCondition(m_deviceName), {}, {}));
        }
        requestLowLatency(int(m_port.handle()));
        return;
    }
    // Qt calls a busy device a permission error; the system tells which it is.
    const QString reason = portConditionText(m_deviceName, failedOpenCondition(m_deviceName),
                                             systemSerialPorts(), m_port.errorString());
    m_port.clearError();
    throw KelvraError(reason);
}

void SerialPort::close()
{
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
}

bool SerialPort::isOpen() const
{
    return m_port.isOpen();
}

void SerialPort::applyLineSettings(const QString &settings)
{
    const std::optional<LineSettings> line = LineSettings::parse(settings);
    if (!line)
        throw KelvraError(QStringLiteral("Invalid line settings: %1").arg(settings));
    throwIfClosed();

    const bool applied = m_port.setBaudRate(line->baud)
        && m_port.setParity(line->parity == 'n'   ? QSerialPort::NoParity
                                : line->parity == 'e' ? QSerialPort::EvenParity
                                                      : QSerialPort::OddParity)
        && m_port.setDataBits(QSerialPort::DataBits(line->dataBits))
        && m_port.setStopBits(line->stopBits == 1 ? QSerialPort::OneStop : QSerialPort::TwoStop)
        && m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!applied) {
        const QString reason = m_port.errorString();
        m_port.clearError();
        throw KelvraError(reason);
    }
    m_characterSeconds = line->characterSeconds();
}

void SerialPort::write(const QByteArray &text)
{
    throwIfClosed();
    throwIfLost();
    if (m_port.write(text) != text.size()) {
        const QString reason = m_port.errorString();
        close();
        throw KelvraError(reason);
    }
    m_port.flush();
}

int SerialPort::bytesWaiting()
{
    throwIfClosed();
    throwIfLost();
    return int(m_port.bytesAvailable());
}

char SerialPort::firstWaiting()
{
    throwIfClosed();
    return m_port.peek(1).at(0);
}

void SerialPort::discard()
{
    if (!m_port.isOpen())
        return;
    m_port.clear(QSerialPort::Input);
    m_port.readAll();
}

void SerialPort::setReadLength(int length)
{
    m_readLength = length;
}

QByteArray SerialPort::read()
{
    throwIfClosed();
    return m_readLength > 0 ? m_port.read(m_readLength) : m_port.readAll();
}

void SerialPort::setReadNotification(bool enabled)
{
    // QSerialPort reads the device from its own socket notifier, a child of the
    // port; it has no public switch for it.
    for (QSocketNotifier *notifier : m_port.findChildren<QSocketNotifier *>()) {
        if (notifier->type() == QSocketNotifier::Read)
            notifier->setEnabled(enabled);
    }
}

void SerialPort::throwIfClosed() const
{
    if (!m_port.isOpen())
        throw KelvraError(QStringLiteral("Port not open"));
}

void SerialPort::throwIfLost()
{
    if (!isLossOfDevice(m_port.error()))
        return;
    const QString reason = QStringLiteral("Serial port %1 was lost: %2")
                               .arg(FileName::shown(m_deviceName), m_port.errorString());
    close();
    throw KelvraError(reason);
}

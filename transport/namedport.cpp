/*
 * Forwards port calls to a SerialPort or NetworkPort, which open() creates according to the name
 * set before. The object stays in m_line after close(), until the next open() or setPortName()
 * replaces it.
 */
#include "transport/namedport.h"

#include "base/kelvraerror.h"
#include "transport/networkaddress.h"
#include "transport/networkport.h"
#include "transport/serialport.h"

NamedPort::NamedPort(Clock &clock) : m_clock(clock) {}
NamedPort::~NamedPort() = default;

void NamedPort::setPortName(const QString &name)
{
    m_line.reset();
    m_name = name;
}

void NamedPort::open()
{
    if (isOpen())
        return;
    if (NetworkAddress::isNetworkName(m_name)) {
        auto network = std::make_unique<NetworkPort>(NetworkAddress::parse(m_name), m_clock);
        // Handed over before open(), whose waits ask it; a request set later reaches only a port
        // created after that.
        network->setStopRequest(m_stopRequested);
        m_line = std::move(network);
    } else {
        auto serial = std::make_unique<SerialPort>();
        serial->setPortName(m_name);
        m_line = std::move(serial);
    }
    // If this throws, the port stays in m_line, and line() will return it.
    m_line->open();
}

void NamedPort::close()
{
    if (m_line)
        m_line->close();
}

bool NamedPort::isOpen() const
{
    return m_line && m_line->isOpen();
}

void NamedPort::applyLineSettings(const QString &settings)
{
    line().applyLineSettings(settings);
}

double NamedPort::characterSeconds() const
{
    return m_line ? m_line->characterSeconds() : 0;
}

void NamedPort::write(const QByteArray &text)
{
    line().write(text);
}

int NamedPort::bytesWaiting()
{
    return line().bytesWaiting();
}

double NamedPort::deliveryAllowance()
{
    return line().deliveryAllowance();
}

char NamedPort::firstWaiting()
{
    return line().firstWaiting();
}

void NamedPort::discard()
{
    if (m_line)
        m_line->discard();
}

void NamedPort::setReadLength(int length)
{
    // Without a port the length is not remembered, so it has to be set after open().
    if (m_line)
        m_line->setReadLength(length);
}

QByteArray NamedPort::read()
{
    return line().read();
}

void NamedPort::setReadNotification(bool enabled)
{
    if (m_line)
        m_line->setReadNotification(enabled);
}

LinePort &NamedPort::line() const
{
    // Tests only that a port was created; after close() the call still reaches that port.
    if (!m_line)
        throw KelvraError(QStringLiteral("Port not open"));
    return *m_line;
}

#pragma once

#include "base/clock.h"
#include "transport/lineport.h"

#include <QString>

#include <functional>
#include <memory>

// The port a user names: a local device path, or tcp://HOST:PORT and
// rfc2217://HOST:PORT for a port on another machine. The link and the
// windows hold this one object; it opens the kind of port its name calls for.
class NamedPort final : public LinePort
{
public:
    // A network port's waits for its server are measured on clock.
    explicit NamedPort(Clock &clock);
    ~NamedPort() override;
    NamedPort(const NamedPort &) = delete;
    NamedPort &operator=(const NamedPort &) = delete;

    // Closes the port open under the former name.
    void setPortName(const QString &name);
    QString portName() const { return m_name; }

    // A network name that is no valid address throws with the accepted forms.
    void open() override;
    // For a network port: asked during its waits for the server, true gives them up.
    void setStopRequest(std::function<bool()> stopRequested) { m_stopRequested = std::move(stopRequested); }
    void close() override;
    bool isOpen() const override;
    void applyLineSettings(const QString &settings) override;
    double characterSeconds() const override;
    double deliveryAllowance() override;

    void write(const QByteArray &text) override;
    int bytesWaiting() override;
    char firstWaiting() override;
    void discard() override;
    void setReadLength(int length) override;
    QByteArray read() override;
    void setReadNotification(bool enabled) override;

private:
    // The port opened last; throws "Port not open" before any.
    LinePort &line() const;

    Clock &m_clock;
    QString m_name;
    std::function<bool()> m_stopRequested;
    std::unique_ptr<LinePort> m_line;
};

#pragma once

#include <QString>
#include <stdexcept>

// A run-time failure that an operation's error handler shows to the user:
// a port that failed, a value that does not convert, a file that cannot be read.
class KelvraError : public std::runtime_error
{
public:
    explicit KelvraError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

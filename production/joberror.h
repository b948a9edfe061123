#pragma once

#include <QString>

#include <stdexcept>

// A job that cannot go on (bad settings, a port that does not open, a part
// that does not answer), with the exit status it ends with (see JobExit) and
// the reason in plain words.
class JobError : public std::runtime_error
{
public:
    JobError(int exitCode, const QString &message)
        : std::runtime_error(message.toStdString()), exitCode(exitCode), message(message)
    {
    }
    int exitCode;
    QString message;
};

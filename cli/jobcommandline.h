#pragma once

#include "production/jobfile.h"

#include <QStringList>

#include <functional>

class QCommandLineParser;

// --job FILE: the job file's keys become the options of the same name,
// placed before those given on the line, except those the line gives itself:
// an option on the line overrides the file's, and ports on the line (or
// --sim, --sim-boards) replace the file's. The job's operation is
// the command and its image the FILE, unless the line names them.
struct JobCommandLine
{
    QStringList arguments; // without --job, for readCommandLine
    int status = 0;        // a refused job file: its exit status and reason
    QString error;
};

inline const QString jobOptionName = QStringLiteral("job");

// `arguments` as given (the first is the program), `parsed` the same read by
// a parser that knows every option, `readJob` reads the job file.
JobCommandLine jobCommandLine(const QStringList &arguments, const QCommandLineParser &parsed,
                              const std::function<JobFileReading(const QString &)> &readJob);

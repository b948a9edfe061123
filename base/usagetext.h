#pragma once

#include <QString>

class QCommandLineParser;

// QCommandLineParser's help as Kelvra's programs print it: the usage line
// names the program, where Qt's gives the path it was started by.
QString helpText(const QCommandLineParser &parser, const QString &program);

// A usage error as the programs word it: "PROGRAM: MESSAGE", then
// "Try 'PROGRAM --help'.", one line each.
QString usageErrorText(const QString &program, const QString &message);

/*
 * Words the help and usage errors around a program name given by the caller.
 */
#include "base/usagetext.h"

#include <QCommandLineParser>
#include <QCoreApplication>

QString helpText(const QCommandLineParser &parser, const QString &program)
{
    QString text = parser.helpText();
    const QString usage = QStringLiteral("Usage: ");
    const QString startedAs = usage + QCoreApplication::arguments().value(0);
    if (text.startsWith(startedAs))
        text.replace(0, startedAs.size(), usage + program);
    return text;
}

QString usageErrorText(const QString &program, const QString &message)
{
    // Both values go in at once, so a "%1" inside the message stays as text.
    return QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(program, message);
}

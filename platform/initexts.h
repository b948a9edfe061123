#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// One key line of an INI file: its "section/key", with the names decoded as
// QSettings writes them ("[Part%201]" is section "Part 1"; keys of [General]
// have no section), the text after its "=" with blanks at its ends left out,
// and the number of its line, from 1.
struct IniKeyLine
{
    QString name;
    QString text;
    int lineNumber = 0;
};

// Every key line of an INI file in the order written, a key as often as it is
// written. Only lines are looked at: a value that QSettings continues on the
// next line is cut at the line end, and its next line may read as a key line.
QList<IniKeyLine> iniKeyLines(const QByteArray &content);

// The text of every key line by "section/key"; a later line of the same key
// replaces an earlier one.
QHash<QString, QString> iniTextsAsWritten(const QByteArray &content);

#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The value of every key line of an INI file as it stands after its "=", blanks
// at its ends left out, by "section/key" with the names decoded as QSettings
// writes them ("[Part%201]" is section "Part 1"; keys of [General] have no
// section). A later line of the same key replaces an earlier one. Only lines
// are looked at: a value that QSettings continues on the next line is cut at
// the line end.
QHash<QString, QString> iniTextsAsWritten(const QByteArray &content);

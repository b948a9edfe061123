#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// File names are bytes on this system, and need not be UTF-8. Kelvra carries
// them in a QString that keeps every byte: valid UTF-8 is decoded as usual,
// and each byte that is not is held as one unpaired surrogate, U+DC80 to
// U+DCFF, which no decoded text can contain. Qt's own conversion would turn
// such a byte into U+FFFD, and the file could then not be found again.
namespace FileName {

// "-", the name of standard input or output on the command line.
inline const QString standardStream = QStringLiteral("-");

QString fromBytes(const QByteArray &bytes);
QByteArray toBytes(const QString &name);

// The program's arguments as given, each decoded by fromBytes.
QStringList arguments(int argc, const char *const *argv);

// The name as text with every character as it stands, and each byte that is
// not UTF-8 as \xHH: what a JSON record can hold of it.
QString withBytesShown(const QString &name);
// Whether the name is UTF-8 text throughout.
bool isUtf8(const QString &name);

// The name for a message, safe on a terminal: control characters and the
// bytes that are not UTF-8 appear as \r, \n, \t or \xHH.
QString shown(const QString &name);

} // namespace FileName

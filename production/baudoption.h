#pragma once

#include <QList>
#include <QString>

class Feedback;
class SerialLink;
class LinePort;

// --baud: the rate the boot loader is asked to lock onto.
namespace BaudOption {

inline const QString name = QStringLiteral("baud");
inline const QString automatic = QStringLiteral("auto");

// The rates a value asks for, in the order to try them: a standard rate on
// its own, or for "auto" 57600 and then 19200. Any other value ends the
// command as a usage error.
QList<int> ratesToTry(const QString &value);

// Brings the part onto the first of the rates it answers "U" at, and leaves
// the line (`port`, the one the link talks through) there; the part's own 19200 baud alone needs no trial, InitDevice
// says all there is. Says which rate "auto" took; when none answered, ends
// the command with what to do about it.
void settle(SerialLink &link, LinePort &port, Feedback &feedback, const QList<int> &rates);

} // namespace BaudOption

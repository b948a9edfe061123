#pragma once

#include <QList>

#include <optional>

class Feedback;
class SerialLink;
class LinePort;

// Sets the boot loader's line on `port`, the one the link talks through, to
// each rate in turn and sends "U" there, as
// InitDevice does, until the part answers. Returns the rate it answered at
// (the line stays at it), none when it answered at none; InitDevice's failure
// texts go to the status line. A port that refuses a rate or is lost throws
// KelvraError.
std::optional<int> findAnsweringRate(SerialLink &link, LinePort &port, Feedback &feedback,
                                     const QList<int> &rates);

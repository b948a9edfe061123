#pragma once

#include <QList>

#include <optional>

class Feedback;
class SerialLink;

// Sets the boot loader's line to each rate in turn and sends "U" there, as
// InitDevice does, until the part answers. Returns the rate it answered at
// (the line stays at it), none when it answered at none; InitDevice's failure
// texts go to the status line. A port that refuses a rate or is lost throws
// KelvraError.
std::optional<int> findAnsweringRate(SerialLink &link, Feedback &feedback, const QList<int> &rates);

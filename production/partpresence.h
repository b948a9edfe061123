#pragma once

#include <functional>

class SerialLink;

// Whether a part sits on the fixture: sends "U" and waits up to `seconds`
// for any answer (a part whose rate is not yet right still answers
// something). Whatever arrived is dropped. A lost port throws KelvraError.
// stopped() is asked as the wait goes on; true ends it at once.
bool partAnswers(SerialLink &link, double seconds, const std::function<bool()> &stopped);

// How often the loop asks: "U" at most twice a second.
inline constexpr double presencePeriodSeconds = 0.5;

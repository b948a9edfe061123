#pragma once

#include "runtime/systemclock.h"

// Returns once `seconds` of the clock's time have passed since the call,
// letting the user interface run meanwhile; a wait inside a wait is fine.
void Delay(double seconds, Clock &clock = systemClock());

#pragma once

#include "base/clock.h"

// The real clock: QElapsedTimer, and the event loop woken by data, input or a timer.
Clock &systemClock();

// Lets pending user-interface events run once, without waiting.
void letEventsRun();

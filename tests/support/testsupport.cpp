#include "tests/support/recordingfeedback.h"
#include "tests/support/scaledclock.h"

// Compiles every helper header on its own, so that one that leans on an
// include of its users fails here.
#include "tests/support/cliprocess.h"
#include "tests/support/fullfilesystem.h"
#include "tests/support/portlock.h"
#include "tests/support/postgresserver.h"
#include "tests/support/recordingfeedback.h"
#include "tests/support/scaledclock.h"
#include "tests/support/simulatedpart.h"
#include "tests/support/timeoutclock.h"

#pragma once

// Makes the programs without a window run Qt's own event loop instead of
// GLib's. GLib's wakes itself each time a notifier is switched on or off,
// which a rest does twice per answer: at 57600 baud that cost kelvra-cli
// a sixth of its CPU time. Call it before the application object is made; the
// threads started later follow it.
void useQtEventLoop();

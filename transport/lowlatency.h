#pragma once

// Asks the serial driver to hand over received characters at once. Common USB
// serial adapters otherwise hold them for their latency timer (16 ms by
// default), which adds that much to every answer the host waits for; their
// drivers map this request to a timer of 1 ms. A device that does not take the
// request (a pty, a driver without it, too few rights) stays as it was.
void requestLowLatency(int descriptor);

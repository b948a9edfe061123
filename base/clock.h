#pragma once

// The monotonic clock that every wait of the program measures against, and the
// way a wait lets the user interface run. Tests replace it with a faster clock
// so that waits of minutes take milliseconds.
class Clock
{
public:
    virtual ~Clock() = default;

    // Seconds with a fraction since an arbitrary start; never jumps backwards.
    virtual double seconds() const = 0;

    // Lets pending events run, sleeping until an event arrives or at most
    // maxSeconds of this clock's time have passed.
    virtual void waitForEvents(double maxSeconds) = 0;
};

#pragma once

// How a file that is not ready is waited for, where a blocking open or read
// would hold the whole program: a FIFO whose other end nobody has opened yet,
// a pipe or a device with nothing to read for the moment, an output that
// takes nothing more for the moment.
class FileWait
{
public:
    virtual ~FileWait() = default;

    // Waits until fd may be ready for reading (or writing), at most a short
    // while; with fd -1 there is nothing to watch yet and the wait only lets
    // a moment pass before the caller tries again. False once the wait has
    // been given up.
    virtual bool wait(int fd, bool forWriting) = 0;
};

// The reason a file reports once its wait was given up.
inline constexpr char fileWaitGivenUp[] = "the wait was given up";

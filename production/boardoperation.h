#pragma once

#include "base/databuffer.h"
#include "runtime/filewait.h"

#include <QByteArray>
#include <QString>
#include <QTextStream>

#include <memory>

class Feedback;
struct DeviceContext;

// What an operation works with on one board: the board's context, its
// feedback, its name, its own copies of the files it writes, its record and
// its results. The production runner gives one to each board's job; a front
// end that talks to one board itself may be one.
class BoardWork
{
public:
    virtual ~BoardWork() = default;

    // The board's context, as each step starts; once the job is to stop it
    // throws instead, so that nothing more is sent to the board.
    virtual DeviceContext &device() = 0;
    virtual Feedback &feedback() = 0;
    // The board's name as the results show it; known once device() opened it.
    virtual QString boardName() const = 0;
    // The name of this board's own copy of a file the operation writes.
    virtual QString fileForBoard(const QString &file) const = 0;
    // The wait of a save to FILE that cannot take its bytes yet (a FIFO
    // whose reader is not there); none where no such wait can be.
    virtual std::unique_ptr<FileWait> waitForSave(const QString &file) = 0;
    // What the job's record notes: the image file written and the hash of
    // its bytes, the range worked on.
    virtual void noteImage(const QString &file, const QByteArray &sha256) = 0;
    virtual void noteRange(const AddressRange &range) = 0;
    // Whether the feedback's last question was answered No.
    virtual bool declined() const = 0;
    // The board's results, as the front end shows them.
    virtual QTextStream &out() = 0;
};

// An operation on a board beyond the production job's own (read, info,
// protect): the front end that asks for it makes it once, with its settings
// checked, and the production runner runs it on every board, each on its own
// thread, once the board is open and settled. It keeps no state of a board.
class BoardOperation
{
public:
    virtual ~BoardOperation() = default;
    // The job's name in the log and the results: "read", "info", "protect".
    virtual QString name() const = 0;
    // The exit status: 0 when it succeeded, 1 when the part failed it (the
    // reason is the feedback's last status), 3 for a file it could not
    // write; a failure of its own words throws JobError.
    virtual int run(BoardWork &board) const = 0;
};

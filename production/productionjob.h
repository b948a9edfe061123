#pragma once

#include "base/databuffer.h"
#include "base/oscillator.h"
#include "catalogue/chiprecord.h"
#include "production/serialformat.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class BoardOperation;

// What a station does to every board: the operation and its image, the part,
// the line, the boards, the log, the serial numbers and the loop. The command
// line fills it from its options, a job file could fill it as well; the
// production runner reads it and never changes it.
// Supplied: the job's boardOperation, which its front end made.
enum class JobOperation { Program, Verify, Blank, Erase, Supplied };

// The serial numbers of program: one of its own for every board, taken from
// a counter file (see SerialCounter) or a counter of the line's server (see
// LineLedger), and laid into the board's copy of the image.
struct SerialSettings
{
    QString file;          // the counter file; empty: none
    QString counter;       // or the name of the line's counter; empty: none
    int at = -1;           // where the number's first byte goes
    int bytes = 4;         // how many bytes (digits for ascii) it takes
    SerialFormat format = SerialFormat::BigEndian;
    bool reuseFailed = false; // a failed board's number goes to the next board,
                              // if none of its bytes had been sent

    bool enabled() const { return !file.isEmpty() || !counter.isEmpty(); }
};

// The line of stations that shares serial numbers and board records on one
// PostgreSQL server (see LineConnection).
struct LineSettings
{
    QString conninfo;      // a libpq connection string or URI; empty: no line
    QString station;       // the name every record of this station carries

    bool enabled() const { return !conninfo.isEmpty(); }
};

struct ProductionJob
{
    QString name;                      // what the job is called, as a station shows it; may be empty
    JobOperation operation = JobOperation::Program;

    // The image of program and verify, loaded once before the start (see
    // loadJobImage): every board gets its own copy.
    QString imageFile;                 // as given
    std::shared_ptr<const DataBuffer> image;
    AddressRange range;                // to program or verify; for blank, to check
    QByteArray sha256;                 // of the image file's bytes

    ChipRecord part;
    Oscillator osc;
    QList<int> baudRates{19200};       // tried in this order; 19200 alone needs no trial

    QStringList ports;                 // device paths, one board each
    int simBoards = 0;                 // built-in simulated boards sim1..simN besides

    bool erase = false;                // program: erase the blocks the range touches first
    bool skipBlank = false;            // program: leave out the records that are all FFh
    bool noVerify = false;             // program: leave out the verify
    QList<int> eraseBlocks;            // erase: the blocks, 0 to 4
    std::shared_ptr<const BoardOperation> boardOperation; // Supplied: what each board's job runs

    QStringList labels;                // the boards' names as the operator knows them, one per
                                       // port; empty: the ports' names
    QString lot;                       // written into every board's record; empty for none
    QString operatorName;              // likewise

    QString logFile;                   // the production log; empty for none
    SerialSettings serial;
    LineSettings line;

    bool traceLink = false;            // report every text sent and received (boardTraffic)

    bool repeat = false;               // the hands-free loop on every port
    int count = 0;                     // with repeat: end after this many passed boards; 0 for no end

    // The job's name for the log and the result lines: "program", "verify", ...
    QString operationName() const;
};

#pragma once

#include "production/boardjob.h"
#include "production/jobcheck.h"
#include "production/productionjob.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class StationMemory;

// How a front end uses the production runner (kelvra-cli does it this way,
// the station window likewise):
//
//   ProductionJob job;                         // filled from options or a job file;
//   loadJobImage(job, file, feedback);         // the image of program and verify (jobimage.h)
//   ProductionRunner runner(job);
//   const JobCheck check = runner.prepare();   // log and serial counter opened, the job checked;
//   if (check.status != JobExit::ok) { show check.error; end with check.status; }
//   show check.notices;                        // said once, before the first board
//   connect(&runner, &ProductionRunner::boardWorking, ...);  // and the other signals
//   runner.start();                            // returns at once; every board runs on its own thread
//   ... runner.requestStop() on Ctrl-C or a Stop button ...
//   on finished(): runner.exitStatus(), runner.tallies()
//
// A board's events come in this order: boardWaiting (loop only: "Waiting for
// a board." on an empty fixture, "Take the board off." once its job ended),
// boardWorking for each step, then boardPassed or boardFailed, then
// talliesChanged. A failed report whose boardTouched is false is no board's
// result: its job never reached the board (no serial number left, a stop
// before it), so it is neither counted nor logged, and the board stays as it
// was. A serial number shown in a report was
// taken for that board; a passed board's was written and verified on it.
//
// The signals are emitted from the boards' threads. Connected with the
// default AutoConnection to a receiver that lives in the front end's thread,
// they arrive queued, in the order each board emitted them; the receiver
// only shows them, it never decides a result. `board` is the index of the
// board in boardNames(): the job's ports first, then the simulated boards.
// Nothing but the runner itself talks to a board, and the runner must
// outlive its threads: destroying it stops and waits for them.

// The station's counts since start().
struct StationTallies
{
    int passed = 0;
    int failed = 0;
    int serialsUsed = 0;       // written to a board that passed
    int serialsSpent = 0;      // taken by a board that failed, and not given to another
    double elapsedSeconds = 0; // since start()
    // Passed boards per hour of elapsed time; 0 before any time has passed.
    double boardsPerHour() const;
};

// The boards' short names ("ttyUSB0", "sim1"): the job's ports, then its simulated boards.
QStringList boardNamesOf(const ProductionJob &job);

class ProductionRunner : public QObject
{
    Q_OBJECT

public:
    // The loop's fixtures start as `memory` remembers them, and it keeps what
    // this run does to them for the next run; without one the run has its own.
    // The job's count is of the boards passed in every run that shares it.
    explicit ProductionRunner(ProductionJob job, std::shared_ptr<StationMemory> memory = {},
                              QObject *parent = nullptr);
    ~ProductionRunner() override; // requests a stop and waits for every board's thread

    const ProductionJob &job() const { return m_job; }
    // The boards' short names ("ttyUSB0", "sim1"), in the order of the signals' `board`.
    QStringList boardNames() const;

    // Checks the job before anything is sent: the serial number's place and
    // format against the part, the counter file and its next number, the
    // production log (opened for appending). Call it once, before start().
    JobCheck prepare();

    // Runs the job on every board, each on its own thread: once, or with
    // job().repeat as the loop. Returns at once; finished() follows the last
    // board. Call it once. Without a prepare() that found the job sound, it
    // runs prepare() itself, and a job it refuses ends at once, with the
    // refusal's exit status and no board touched.
    void start();
    // Ends the run: a board that is waiting stops waiting, a job that is
    // running stops as soon as its critical steps allow (boardFinishing says
    // which), and no new board is started. Safe to call more than once.
    void requestStop();

    bool isRunning() const;
    bool stopRequested() const;
    StationTallies tallies() const;
    // After finished(): 0 when every board passed, else the worst status of
    // a board (a file or usage error outweighs a failed job).
    int exitStatus() const;
    // After finished(): why the loop ended ("Stopped by the operator.", its
    // count reached, a counter or log that failed); empty for a run without
    // the loop.
    QString endReason() const;

Q_SIGNALS:
    // The board's port waits: for the port to appear, or for a part to answer.
    void boardWaiting(int board, const QString &what);
    // A job is running on the board: its step and how far it is, 0 to 100.
    void boardWorking(int board, int number, const QString &step, int percent);
    void boardPassed(int board, const BoardReport &report);
    void boardFailed(int board, const BoardReport &report);
    // A stop was asked while the board is in a step that must not be cut
    // short: what it finishes first.
    void boardFinishing(int board, const QString &what);
    // With job().traceLink: a text sent to the board (">") or read from it ("<").
    void boardTraffic(int board, const QString &direction, const QString &text);
    // After every result.
    void talliesChanged(const StationTallies &tallies);
    // The station's line: its server went away or came back in the loop, or
    // records wait in the spool at the end. Said once for the station.
    void lineNotice(const QString &text);
    // The last board's thread has ended.
    void finished();

private:
    struct Private;
    ProductionJob m_job;
    std::unique_ptr<Private> d;
};

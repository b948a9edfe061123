#include "production/productionrunner.h"

#include "base/kelvraerror.h"
#include "production/boardconnection.h"
#include "production/boardfeedback.h"
#include "production/boardname.h"
#include "production/boardthreads.h"
#include "production/fixtureloop.h"
#include "production/joberror.h"
#include "production/jobexit.h"
#include "production/jobrecord.h"
#include "production/linerecords.h"
#include "production/linestation.h"
#include "production/productionlog.h"
#include "production/serialledger.h"
#include "production/simulatedfixture.h"
#include "production/stationmemory.h"
#include "runtime/systemclock.h"

#include <QElapsedTimer>

#include <atomic>
#include <mutex>
#include <vector>

QStringList boardNamesOf(const ProductionJob &job)
{
    QStringList names;
    for (const CliBoard &board : boardsOf(job.ports, job.simBoards))
        names.append(board.name);
    return names;
}

double StationTallies::boardsPerHour() const
{
    return elapsedSeconds > 0 ? passed * 3600.0 / elapsedSeconds : 0;
}

// What a board's thread and the front end's thread share of one board: the
// stop is queued into the board's thread through `context`, and only that
// thread touches the link and the feedback.
struct BoardSlot
{
    QObject *context = nullptr;        // guarded by Private::mutex
    SerialLink *link = nullptr;        // the board's thread only
    BoardFeedback *feedback = nullptr; // the board's thread only
};

struct ProductionRunner::Private
{
    class BoardLoop;

    Private(ProductionRunner &q, const ProductionJob &job) : q(q), job(job) {}

    void runBoard(int board);
    void runOnce(int board);
    void runLoop(int board);
    BoardReport runJob(int board, BoardConnection *connection, const QString &device, BoardFeedback &feedback);
    void report(int board, const BoardReport &report);
    void stopBoard(int board);
    // The board's link is this connection's from now on; none: it has none.
    void attach(int board, BoardConnection *connection);
    // The loop is to end: stopped, or no board is to start any more.
    bool ending() const { return stopping || draining; }
    // No new job starts; those under way end as they will.
    void drain(const QString &why);
    // Rests until `until` on the real clock, or until a stop.
    void restUntil(double until) const;
    // Whether another job may start now under --count; reserves it and gives
    // it its number when so.
    bool reserveJob(int &number);
    // Writes a line of the loop's start or end to the log; false with the
    // reason said in endReason when it cannot.
    bool logLoopEvent(const QString &event, const QString &reason = {});
    // Records the line's server did not get by the end wait in the spool for
    // the next run: said, and the run does not end as a success.
    void noteRecordsKept();

    ProductionRunner &q;
    const ProductionJob &job;
    std::shared_ptr<StationMemory> memory;
    QStringList names;
    QStringList devices; // empty for a built-in simulated board
    std::unique_ptr<ProductionLog> log;
    LineStation line;
    std::unique_ptr<SerialLedger> ledger;
    BoardThreads threads;
    std::vector<BoardSlot> slots;
    std::atomic<bool> stopping{false}; // a stop was asked: jobs under way stop too
    std::atomic<bool> draining{false}; // no new job starts; those under way end as they will
    bool prepared = false;  // prepare() found the job sound

    mutable std::mutex mutex; // guards what follows, and the slots' contexts
    StationTallies tallies;
    QElapsedTimer clock;
    int jobsRunning = 0;
    int worstStatus = JobExit::ok;
    QString endReason;
};

ProductionRunner::ProductionRunner(ProductionJob job, std::shared_ptr<StationMemory> memory, QObject *parent)
    : QObject(parent), m_job(std::move(job)), d(std::make_unique<Private>(*this, m_job))
{
    for (const CliBoard &board : boardsOf(m_job.ports, m_job.simBoards)) {
        d->names.append(board.name);
        d->devices.append(board.device);
    }
    d->slots.resize(std::size_t(d->names.size()));
    d->memory = memory && memory->fixtures() == d->names.size()
        ? std::move(memory)
        : std::make_shared<StationMemory>(int(d->names.size()));
}

ProductionRunner::~ProductionRunner()
{
    requestStop();
    // Before anything they share goes.
    d->threads.wait();
}

QStringList ProductionRunner::boardNames() const
{
    return d->names;
}

JobCheck ProductionRunner::prepare()
{
    JobCheck check = checkJob(m_job, int(d->names.size()));
    if (check.status != JobExit::ok)
        return check;
    if (m_job.repeat && m_job.count > 0 && d->memory->boardsPassed() >= m_job.count)
        return check.refuse(JobExit::usage, QStringLiteral("The batch is done: %1 boards passed, as the job's count asks.")
                                                .arg(d->memory->boardsPassed()));
    try {
        d->line = openLineStation(m_job);
    } catch (const JobError &error) {
        return check.refuse(error.exitCode, error.message);
    }
    if (d->line.records) {
        if (d->line.sentAtOpen > 0)
            check.notices.append(QStringLiteral("%1 records kept in %2 went to the line's server.")
                                     .arg(d->line.sentAtOpen)
                                     .arg(d->line.records->spoolName()));
        if (m_job.repeat)
            d->line.waitWhileAway([this](const QString &text) { Q_EMIT lineNotice(text); },
                                  [this] { return d->ending(); });
    }
    if (m_job.serial.enabled()) {
        d->ledger = serialLedgerOf(m_job, d->line);
        try {
            check.nextSerial = d->ledger->check();
        } catch (const JobError &error) {
            return check.refuse(error.exitCode, error.message);
        }
        // A board that has its number stays done after a restart of the
        // program too: beside the numbers, the boards that have them.
        QString error;
        if (m_job.repeat && !d->memory->keepIn(fixtureFolderOf(m_job.serial), d->devices, error))
            return check.refuse(JobExit::fileError, error);
    }
    if (!m_job.logFile.isEmpty()) {
        d->log = std::make_unique<ProductionLog>(m_job.logFile);
        if (!d->log->open())
            return check.refuse(JobExit::fileError, QStringLiteral("Cannot open the production log %1: %2")
                                                        .arg(d->log->shownName(), d->log->errorString()));
    }
    d->prepared = true;
    return check;
}

void ProductionRunner::start()
{
    // A job that was not checked never starts: it could program boards
    // without the serial numbers or the log it asks for.
    if (!d->prepared) {
        const JobCheck check = prepare();
        d->worstStatus = check.status;
    }
    if (!d->prepared || (m_job.repeat && !d->logLoopEvent(QStringLiteral("start")))) {
        QMetaObject::invokeMethod(this, &ProductionRunner::finished, Qt::QueuedConnection);
        return;
    }
    d->clock.start();
    // Delivered in this object's thread, the front end's.
    connect(&d->threads, &BoardThreads::finished, this, [this] {
        d->noteRecordsKept();
        if (m_job.repeat)
            d->logLoopEvent(QStringLiteral("stop"), endReason());
        Q_EMIT finished();
    });
    QList<std::function<void()>> boards;
    for (int board = 0; board < d->names.size(); ++board)
        boards.append([this, board] { d->runBoard(board); });
    d->threads.start(boards);
}

void ProductionRunner::requestStop()
{
    {
        const std::lock_guard lock(d->mutex);
        if (d->endReason.isEmpty() && d->threads.isRunning())
            d->endReason = QStringLiteral("Stopped by the operator.");
    }
    d->stopping = true;
    const std::lock_guard lock(d->mutex);
    for (std::size_t board = 0; board < d->slots.size(); ++board) {
        if (QObject *context = d->slots[board].context)
            QMetaObject::invokeMethod(context, [this, board] { d->stopBoard(int(board)); }, Qt::QueuedConnection);
    }
}

bool ProductionRunner::isRunning() const
{
    return d->threads.isRunning();
}

bool ProductionRunner::stopRequested() const
{
    return d->stopping;
}

StationTallies ProductionRunner::tallies() const
{
    const std::lock_guard lock(d->mutex);
    StationTallies tallies = d->tallies;
    tallies.elapsedSeconds = d->clock.isValid() ? d->clock.nsecsElapsed() / 1e9 : 0;
    return tallies;
}

int ProductionRunner::exitStatus() const
{
    const std::lock_guard lock(d->mutex);
    return d->worstStatus;
}

QString ProductionRunner::endReason() const
{
    const std::lock_guard lock(d->mutex);
    return d->endReason;
}

bool ProductionRunner::Private::logLoopEvent(const QString &event, const QString &reason)
{
    QString failure;
    if (!log || log->appendLine(loopEventLine(event, job.operationName(), reason), failure))
        return true;
    const std::lock_guard lock(mutex);
    worstStatus = std::max(worstStatus, int(JobExit::fileError));
    if (endReason.isEmpty())
        endReason = QStringLiteral("Cannot write to the production log %1: %2").arg(log->shownName(), failure);
    return false;
}

void ProductionRunner::Private::noteRecordsKept()
{
    const int kept = line.records ? line.records->waiting() : 0;
    if (kept == 0)
        return;
    {
        const std::lock_guard lock(mutex);
        worstStatus = std::max(worstStatus, int(JobExit::fileError));
    }
    Q_EMIT q.lineNotice(QStringLiteral("%1 board records wait in %2 for the line's server: they go to it when "
                                       "this station next runs on the line.")
                            .arg(kept)
                            .arg(line.records->spoolName()));
}

void ProductionRunner::Private::runBoard(int board)
{
    QObject context; // lives in this thread: the stop is queued to it
    {
        const std::lock_guard lock(mutex);
        slots[std::size_t(board)].context = &context;
    }
    // A stop asked before the context was there is not queued to it.
    if (!stopping || !job.repeat) {
        if (job.repeat)
            runLoop(board);
        else
            runOnce(board);
    }
    const std::lock_guard lock(mutex);
    slots[std::size_t(board)].context = nullptr;
}

void ProductionRunner::Private::attach(int board, BoardConnection *connection)
{
    BoardSlot &slot = slots[std::size_t(board)];
    slot.link = connection ? &connection->link : nullptr;
    if (connection && job.traceLink)
        connection->link.setTrace([this, board](const QString &direction, const QString &text) {
            Q_EMIT q.boardTraffic(board, direction, text);
        });
}

void ProductionRunner::Private::stopBoard(int board)
{
    const BoardSlot &slot = slots[std::size_t(board)];
    if (slot.feedback)
        slot.feedback->noteStop();
    if (!slot.link)
        return;
    slot.link->AbortRequest = true;
    if (!slot.link->abortsHeldFor().isEmpty())
        Q_EMIT q.boardFinishing(board, slot.link->abortsHeldFor());
}

void ProductionRunner::Private::drain(const QString &why)
{
    {
        const std::lock_guard lock(mutex);
        if (endReason.isEmpty())
            endReason = why;
    }
    draining = true;
}

void ProductionRunner::Private::restUntil(double until) const
{
    Clock &clock = systemClock();
    for (double now = clock.seconds(); now < until && !ending(); now = clock.seconds())
        clock.waitForEvents(until - now);
}

bool ProductionRunner::Private::reserveJob(int &number)
{
    const std::lock_guard lock(mutex);
    if (job.repeat && job.count > 0 && memory->boardsPassed() + jobsRunning >= job.count)
        return false;
    ++jobsRunning;
    number = memory->nextBoardNumber();
    return true;
}

void ProductionRunner::Private::runOnce(int board)
{
    int number = 0;
    reserveJob(number);
    BoardFeedback feedback([this, board, &number](const QString &step, int percent) {
        Q_EMIT q.boardWorking(board, number, step, percent);
    });
    // A built-in simulated board is a part of its own for this one job.
    std::unique_ptr<SimulatedFixture> simulated;
    QString device = devices.at(board);
    try {
        if (device.isEmpty()) {
            simulated = std::make_unique<SimulatedFixture>(job.part.Size);
            device = simulated->portName();
        }
    } catch (const KelvraError &error) {
        BoardReport failed;
        failed.number = number;
        failed.reason = error.message();
        failed.status = JobExit::failed;
        report(board, failed);
        return;
    }
    BoardReport result = runJob(board, nullptr, device, feedback);
    result.number = number;
    report(board, result);
}

// The run as one board's fixture loop sees it, on the board's thread.
class ProductionRunner::Private::BoardLoop : public FixtureRun
{
public:
    BoardLoop(Private &d, int board) : d(d), board(board) {}

    bool ending() const override { return d.ending(); }
    void restUntil(double until) const override { d.restUntil(until); }
    void attach(BoardConnection *connection) override { d.attach(board, connection); }
    bool reserveJob(int &number) override { return d.reserveJob(number); }
    void releaseJob() override
    {
        const std::lock_guard lock(d.mutex);
        --d.jobsRunning;
    }
    BoardReport runJob(BoardConnection &connection, BoardFeedback &feedback) override
    {
        return d.runJob(board, &connection, d.devices.at(board), feedback);
    }
    void report(const BoardReport &result) override
    {
        d.report(board, result);
        said.clear(); // the next wait is said again, whatever it is
    }
    void waiting(const QString &what) override
    {
        if (what != said)
            Q_EMIT d.q.boardWaiting(board, what);
        said = what;
    }
    void working(int number, const QString &step, int percent) override
    {
        Q_EMIT d.q.boardWorking(board, number, step, percent);
    }

private:
    Private &d;
    const int board;
    QString said;
};

void ProductionRunner::Private::runLoop(int board)
{
    BoardLoop loop(*this, board);
    runFixtureLoop(job, board, devices.at(board), *memory, loop);
}

BoardReport ProductionRunner::Private::runJob(int board, BoardConnection *connection,
                                              const QString &device, BoardFeedback &feedback)
{
    slots[std::size_t(board)].feedback = &feedback;
    BoardJobSetup setup;
    setup.device = device;
    setup.loggedPort = devices.at(board).isEmpty() ? names.at(board) : device;
    setup.boardName = names.at(board);
    setup.ownFiles = names.size() > 1;
    setup.connection = connection;
    setup.attach = [this, board](BoardConnection *opened) { attach(board, opened); };
    setup.feedback = &feedback;
    setup.ledger = ledger.get();
    setup.log = log.get();
    setup.lineRecords = line.records.get();
    setup.stopping = &stopping;
    setup.noMoreNumbers = [this](const QString &why) { drain(why); };
    BoardReport result = runBoardJob(job, setup);
    slots[std::size_t(board)].feedback = nullptr;
    return result;
}

void ProductionRunner::Private::report(int board, const BoardReport &result)
{
    StationTallies now;
    const int passed = result.status == JobExit::ok ? memory->boardPassed() : memory->boardsPassed();
    {
        const std::lock_guard lock(mutex);
        --jobsRunning;
        if (result.status == JobExit::ok) {
            ++tallies.passed;
            if (!result.serial.isEmpty())
                ++tallies.serialsUsed;
        } else if (result.boardTouched) {
            // A job that never reached its board is no board's result.
            ++tallies.failed;
            if (!result.serial.isEmpty() && result.serialSpent)
                ++tallies.serialsSpent;
        }
        worstStatus = std::max(worstStatus, result.status);
        tallies.elapsedSeconds = clock.nsecsElapsed() / 1e9;
        now = tallies;
    }
    if (result.status == JobExit::ok)
        Q_EMIT q.boardPassed(board, result);
    else
        Q_EMIT q.boardFailed(board, result);
    Q_EMIT q.talliesChanged(now);
    // Enough boards passed: the jobs under way end as they will.
    if (job.repeat && job.count > 0 && passed >= job.count)
        drain(QStringLiteral("%1 boards passed, as the job's count asks.").arg(passed));
}

#include "production/productionrunner.h"

#include "device/blankcheck.h"
#include "device/partinfo.h"
#include "erase/markedblocks.h"
#include "link/verifyflash.h"
#include "platform/clock.h"
#include "platform/filename.h"
#include "platform/kelvraerror.h"
#include "platform/networkaddress.h"
#include "production/baudoption.h"
#include "production/boardconnection.h"
#include "production/boardfeedback.h"
#include "production/boardjob.h"
#include "production/boardname.h"
#include "production/joberror.h"
#include "production/jobexit.h"
#include "production/jobrecord.h"
#include "production/partpresence.h"
#include "production/productionlog.h"
#include "production/programsteps.h"
#include "production/serialcounter.h"
#include "production/simulatedfixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

// Thrown between two steps of a job once a stop was asked.
struct JobStopped
{
};

// How long an operator takes at least to put a part on: a part that answers
// once is given this long to sit firmly before the job starts.
constexpr double settleSeconds = 0.2;
// How often a port that is there but does not open (in use, not permitted) is tried again.
constexpr double openRetrySeconds = 2;

} // namespace

QStringList boardNamesOf(const ProductionJob &job)
{
    QStringList names = boardNames(job.ports);
    for (int n = 1; n <= job.simBoards; ++n)
        names.append(QStringLiteral("sim%1").arg(n));
    return names;
}

double StationTallies::boardsPerHour() const
{
    return elapsedSeconds > 0 ? passed * 3600.0 / elapsedSeconds : 0;
}

// What a board's thread and the front end's thread share of one board: the
// stop is queued into the board's thread through `context`, and only that
// thread touches the link.
struct BoardSlot
{
    QObject *context = nullptr;  // guarded by Private::mutex
    SerialLink *link = nullptr;  // the board's thread only
};

struct ProductionRunner::Private
{
    Private(ProductionRunner &q, const ProductionJob &job) : q(q), job(job) {}

    void runBoard(int board);
    void runOnce(int board);
    void runLoop(int board);
    BoardReport runJob(int board, BoardConnection *connection, const QString &device, BoardFeedback &feedback);
    void report(int board, const BoardReport &report);
    void stopBoard(int board);
    // The board's link is this connection's from now on.
    void attach(int board, BoardConnection &connection);
    // The loop is to end: stopped, or no board is to start any more.
    bool ending() const { return stopping || draining; }
    // Rests until `until` on the real clock, or until a stop.
    void restUntil(double until) const;
    // Whether another job may start now under --count; reserves it when so.
    bool reserveJob(int &number);

    ProductionRunner &q;
    const ProductionJob &job;
    QStringList names;
    QStringList devices; // empty for a built-in simulated board
    std::unique_ptr<ProductionLog> log;
    std::unique_ptr<SerialCounter> counter;
    std::vector<std::unique_ptr<QThread>> threads;
    std::vector<BoardSlot> slots;
    std::atomic<bool> stopping{false}; // a stop was asked: jobs under way stop too
    std::atomic<bool> draining{false}; // no new job starts; those under way end as they will
    int runningThreads = 0; // the front end's thread only
    bool prepared = false;  // prepare() found the job sound

    mutable std::mutex mutex; // guards what follows, and the slots' contexts
    StationTallies tallies;
    QElapsedTimer clock;
    int boardsStarted = 0;
    int jobsRunning = 0;
    int worstStatus = JobExit::ok;
};

ProductionRunner::ProductionRunner(ProductionJob job, QObject *parent)
    : QObject(parent), m_job(std::move(job)), d(std::make_unique<Private>(*this, m_job))
{
    d->names = boardNamesOf(m_job);
    d->devices = m_job.ports;
    for (int n = 1; n <= m_job.simBoards; ++n)
        d->devices.append(QString());
    d->slots.resize(std::size_t(d->names.size()));
}

ProductionRunner::~ProductionRunner()
{
    requestStop();
    for (const auto &thread : d->threads)
        thread->wait();
}

QStringList ProductionRunner::boardNames() const
{
    return d->names;
}

JobCheck ProductionRunner::prepare()
{
    JobCheck check;
    const auto refuse = [&check](int status, const QString &reason) {
        check.status = status;
        check.error = reason;
        return check;
    };
    if (d->names.isEmpty())
        return refuse(JobExit::usage, QStringLiteral("The job names no board: give at least one port."));
    if ((m_job.erase || m_job.operation == JobOperation::Erase) && !m_job.part.hasBlockErase())
        return refuse(JobExit::usage, QStringLiteral("%1 has no block erase.").arg(m_job.part.Number));
    const SerialSettings &serial = m_job.serial;
    if (serial.enabled()) {
        if (m_job.operation != JobOperation::Program)
            return refuse(JobExit::usage, QStringLiteral("Serial numbers are for program only."));
        if (serial.bytes < 1 || serial.bytes > maxSerialBytes(serial.format))
            return refuse(JobExit::usage, QStringLiteral("A serial number of format %1 takes 1 to %2 %3, not %4.")
                                              .arg(serialFormatName(serial.format))
                                              .arg(maxSerialBytes(serial.format))
                                              .arg(serial.format == SerialFormat::Ascii ? QStringLiteral("digits")
                                                                                        : QStringLiteral("bytes"))
                                              .arg(serial.bytes));
        if (serial.at < 0 || serial.at + serial.bytes > m_job.part.Size)
            return refuse(JobExit::usage,
                          QStringLiteral("The serial number's %1 bytes at %2h go beyond the end of %3 (%4h).")
                              .arg(serial.bytes)
                              .arg(QString::number(serial.at, 16).toUpper().rightJustified(4, QLatin1Char('0')))
                              .arg(m_job.part.Number)
                              .arg(QString::number(m_job.part.Size - 1, 16).toUpper()));
        d->counter = std::make_unique<SerialCounter>(serial);
        try {
            d->counter->check();
        } catch (const JobError &error) {
            return refuse(error.exitCode, error.message);
        }
        if (serialOverlapsImage(m_job))
            check.notices.append(QStringLiteral("The image holds bytes other than FFh where the serial "
                                                "number goes; every board gets its number there instead."));
    }
    if (!m_job.logFile.isEmpty()) {
        d->log = std::make_unique<ProductionLog>(m_job.logFile);
        if (!d->log->open())
            return refuse(JobExit::fileError, QStringLiteral("Cannot open the production log %1: %2")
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
    if (!d->prepared) {
        QMetaObject::invokeMethod(this, &ProductionRunner::finished, Qt::QueuedConnection);
        return;
    }
    d->clock.start();
    for (int board = 0; board < d->names.size(); ++board) {
        d->threads.emplace_back(QThread::create([this, board] { d->runBoard(board); }));
        QThread *thread = d->threads.back().get();
        ++d->runningThreads;
        // Delivered in this object's thread, the front end's.
        connect(thread, &QThread::finished, this, [this] {
            if (--d->runningThreads == 0)
                Q_EMIT finished();
        });
    }
    for (const auto &thread : d->threads)
        thread->start();
}

void ProductionRunner::requestStop()
{
    d->stopping = true;
    const std::lock_guard lock(d->mutex);
    for (std::size_t board = 0; board < d->slots.size(); ++board) {
        if (QObject *context = d->slots[board].context)
            QMetaObject::invokeMethod(context, [this, board] { d->stopBoard(int(board)); }, Qt::QueuedConnection);
    }
}

bool ProductionRunner::isRunning() const
{
    return d->runningThreads > 0;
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

void ProductionRunner::Private::attach(int board, BoardConnection &connection)
{
    slots[std::size_t(board)].link = &connection.link;
    if (job.traceLink)
        connection.link.setTrace([this, board](const QString &direction, const QString &text) {
            Q_EMIT q.boardTraffic(board, direction, text);
        });
}

void ProductionRunner::Private::stopBoard(int board)
{
    SerialLink *link = slots[std::size_t(board)].link;
    if (!link)
        return;
    link->AbortRequest = true;
    if (!link->abortsHeldFor().isEmpty())
        Q_EMIT q.boardFinishing(board, link->abortsHeldFor());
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
    if (job.repeat && job.count > 0 && tallies.passed + jobsRunning >= job.count)
        return false;
    ++jobsRunning;
    number = ++boardsStarted;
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

void ProductionRunner::Private::runLoop(int board)
{
    Clock &clock = systemClock();
    BoardFeedback feedback({});
    std::unique_ptr<SimulatedFixture> simulated;
    QString device = devices.at(board);
    std::unique_ptr<BoardConnection> connection;
    QString said;
    const auto waiting = [&](const QString &what) {
        if (what != said)
            Q_EMIT q.boardWaiting(board, what);
        said = what;
    };
    const auto linkGone = [&] {
        slots[std::size_t(board)].link = nullptr;
        connection.reset();
    };
    const std::function<bool()> stop = [this] { return ending(); };

    while (!ending()) {
        if (device.isEmpty()) {
            try {
                simulated = std::make_unique<SimulatedFixture>(job.part.Size);
                device = simulated->portName();
            } catch (const KelvraError &error) {
                waiting(error.message());
                restUntil(clock.seconds() + presencePeriodSeconds);
                continue;
            }
        }
        // 1. Wait for the port, then for a part on it. A port that is not
        // there is looked for cheaply; the reasons a port there does not
        // open are asked for less often, as finding them costs more. A
        // network port has no file to look for: it is there once it connects.
        if (!connection && !NetworkAddress::isNetworkName(device) && !QFileInfo::exists(device)) {
            waiting(QStringLiteral("Waiting for the port %1 to appear.").arg(FileName::shown(device)));
            restUntil(clock.seconds() + presencePeriodSeconds);
            continue;
        }
        if (!connection) {
            try {
                connection =
                    std::make_unique<BoardConnection>(device, job.baudRates.first(), feedback, job.osc, stop);
                attach(board, *connection);
            } catch (const KelvraError &error) {
                waiting(QStringLiteral("Waiting for the port: %1").arg(error.message()));
                restUntil(clock.seconds() + openRetrySeconds);
                continue;
            }
        }
        waiting(QStringLiteral("Waiting for a board."));
        const double asked = clock.seconds();
        bool present = false;
        try {
            present = partAnswers(connection->link, presencePeriodSeconds, stop);
        } catch (const KelvraError &) {
            linkGone();
            continue;
        }
        int number = 0;
        if (!present || ending() || !reserveJob(number)) {
            restUntil(asked + presencePeriodSeconds);
            continue;
        }
        restUntil(clock.seconds() + settleSeconds);
        if (ending()) {
            const std::lock_guard lock(mutex);
            --jobsRunning;
            break;
        }

        // 2. The job, and its one result.
        feedback = BoardFeedback([this, board, number](const QString &step, int percent) {
            Q_EMIT q.boardWorking(board, number, step, percent);
        });
        BoardReport result = runJob(board, connection.get(), device, feedback);
        result.number = number;
        report(board, result);
        if (!connection->port.isOpen())
            linkGone();
        if (simulated)
            simulated->takenOffByHand();

        // 3. Until the part is taken off: a failed part is not run again.
        said.clear();
        while (connection && !ending()) {
            const double sent = clock.seconds();
            try {
                if (!partAnswers(connection->link, presencePeriodSeconds, stop))
                    break;
            } catch (const KelvraError &) {
                linkGone();
                break;
            }
            if (said.isEmpty())
                waiting(QStringLiteral("Take the board off."));
            restUntil(sent + presencePeriodSeconds);
        }
    }
    slots[std::size_t(board)].link = nullptr;
}

BoardReport ProductionRunner::Private::runJob(int board, BoardConnection *connection,
                                              const QString &device, BoardFeedback &feedback)
{
    BoardReport result;
    JobRecord record(job.operationName());
    record.serialNumbers = job.serial.enabled();
    record.port = devices.at(board).isEmpty() ? names.at(board) : device;
    record.part = job.part.Number;
    if (job.image)
        record.file = job.imageFile;

    std::optional<quint64> serial;
    std::unique_ptr<BoardConnection> opened;
    bool programStarted = false;
    bool programDone = false;
    AddressRange range = job.range;
    int status = JobExit::failed;
    QString reason;
    try {
        if (counter) {
            // Durable in the counter file before any byte goes to the board.
            // A counter that has run out, or cannot be written, has no number
            // for any later board either: none starts after this one.
            try {
                serial = counter->take();
            } catch (const JobError &) {
                draining = true;
                throw;
            }
            result.serial = QString::number(*serial);
            record.serial = result.serial;
        }
        const BoardImage image = boardImage(job, serial);
        range = image.range;
        if (job.image) {
            record.sha256 = image.sha256;
            record.range = range;
        } else if (job.operation == JobOperation::Blank) {
            record.range = range;
        }
        if (!connection) {
            opened = connectBoard(device, job.baudRates.first(), feedback, job.osc);
            connection = opened.get();
            attach(board, *connection);
        }
        record.boardReached = true;
        const std::function<DeviceContext &()> context = [this, connection]() -> DeviceContext & {
            if (stopping)
                throw JobStopped();
            return connection->context;
        };
        context();
        BaudOption::settle(connection->link, connection->port, feedback, job.baudRates);
        if (log) {
            const IdentificationRead read = readIdentification(context());
            if (read.result != OperationResult::Succeeded) {
                if (stopping)
                    throw JobStopped();
                throw JobError(JobExit::failed,
                               QStringLiteral("The part could not be identified (%1); the job did not start.")
                                   .arg(feedback.lastStatus()));
            }
            record.identification = read.identification;
        }
        bool passed = false;
        switch (job.operation) {
        case JobOperation::Program: {
            const ProgramSteps steps{job.erase, job.skipBlank, !job.noVerify};
            passed = runProgramSteps(context, image.bytes, range, steps, [&](ProgramStep step) {
                programStarted = step != ProgramStep::Erase;
                programDone = step == ProgramStep::Verify;
            });
            break;
        }
        case JobOperation::Verify:
            passed = verifyFlash(context(), image.bytes, range) == OperationResult::Succeeded;
            break;
        case JobOperation::Blank:
            passed = blankCheck(context(), range) == BlankCheckResult::Blank;
            break;
        case JobOperation::Erase: {
            MarkedBlocks blocks(job.eraseBlocks);
            passed = runEraseSequence(context(), blocks) == OperationResult::Succeeded;
            break;
        }
        }
        status = passed ? JobExit::ok : JobExit::failed;
        if (!passed)
            reason = feedback.lastStatus();
    } catch (const JobError &error) {
        status = error.exitCode;
        reason = QString(error.message).replace(QLatin1Char('\n'), QLatin1Char(' '));
    } catch (const JobStopped &) {
        status = JobExit::failed;
        reason = feedback.lastStatus();
    } catch (const KelvraError &error) {
        status = JobExit::failed;
        reason = error.message();
    }
    if (status != JobExit::ok && stopping)
        reason = stoppedResult(reason);
    // A stop that cut the last step short left its abort for nobody.
    if (connection)
        connection->link.AbortRequest = false;
    if (opened)
        slots[std::size_t(board)].link = nullptr;

    if (serial && status != JobExit::ok) {
        // A record holding the serial's bytes may have gone out: the one in
        // flight when the program step failed, or any before it.
        const qint64 reached = range.start + feedback.transferDone() + 16;
        const bool bytesSent = programDone || (programStarted && job.serial.at < reached);
        result.serialSpent = !(job.serial.reuseFailed && !bytesSent);
        if (!result.serialSpent) {
            try {
                counter->giveBack(*serial);
            } catch (const JobError &error) {
                result.serialSpent = true;
                reason += QStringLiteral(" (%1; the serial number is spent)").arg(error.message);
            }
        }
        record.serialSpent = result.serialSpent;
    }
    result.status = status;
    result.reason = status == JobExit::ok ? QString() : reason;
    result.lastStatus = status == JobExit::ok ? feedback.lastStatus() : reason;
    record.result = result.lastStatus;
    record.finish(status);
    result.seconds = record.durationMs / 1000.0;
    if (log && (record.boardReached || serial)) {
        QString lost;
        result.status = appendJobRecord(*log, record, lost);
        if (!lost.isEmpty())
            result.reason = result.reason.isEmpty() ? lost : result.reason + QStringLiteral("; ") + lost;
    }
    return result;
}

void ProductionRunner::Private::report(int board, const BoardReport &result)
{
    StationTallies now;
    {
        const std::lock_guard lock(mutex);
        --jobsRunning;
        if (result.status == JobExit::ok) {
            ++tallies.passed;
            if (!result.serial.isEmpty())
                ++tallies.serialsUsed;
        } else {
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
    if (job.repeat && job.count > 0 && now.passed >= job.count)
        draining = true;
}

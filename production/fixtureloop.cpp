#include "production/fixtureloop.h"

#include "base/filename.h"
#include "base/kelvraerror.h"
#include "production/boardconnection.h"
#include "production/boardfeedback.h"
#include "production/jobexit.h"
#include "production/partpresence.h"
#include "production/productionjob.h"
#include "production/simulatedfixture.h"
#include "production/stationmemory.h"
#include "runtime/systemclock.h"
#include "transport/networkaddress.h"

#include <QFileInfo>

#include <memory>

namespace {

// How often a port that is there but does not open (in use, not permitted) is tried again.
constexpr double openRetrySeconds = 2;

const QString waitingForABoard = QStringLiteral("Waiting for a board.");
const QString takeTheBoardOff = QStringLiteral("Take the board off.");
const QString switchedOff = QStringLiteral("Switched off.");

} // namespace

void runFixtureLoop(const ProductionJob &job, int fixture, const QString &port, StationMemory &memory,
                    FixtureRun &run)
{
    Clock &clock = systemClock();
    BoardFeedback feedback({});
    std::unique_ptr<SimulatedFixture> simulated;
    QString device = port;
    std::unique_ptr<BoardConnection> connection;
    // A lost port takes the connection, never the fixture's board: the state
    // stays as it was until a part is asked for on an open port again.
    const auto linkGone = [&] {
        run.attach(nullptr);
        connection.reset();
    };
    const std::function<bool()> stop = [&run] { return run.ending(); };
    const auto state = [&](auto change) { return memory.withFixture(fixture, change); };

    while (!run.ending()) {
        // A fixture switched off lets go of its port, and is not asked for a part.
        if (state([](const FixtureState &fixtureState) { return fixtureState.isOff(); })) {
            linkGone();
            run.waiting(switchedOff);
            run.restUntil(clock.seconds() + presencePeriodSeconds);
            continue;
        }
        if (device.isEmpty()) {
            try {
                simulated = std::make_unique<SimulatedFixture>(job.part.Size);
                device = simulated->portName();
            } catch (const KelvraError &error) {
                run.waiting(error.message());
                run.restUntil(clock.seconds() + presencePeriodSeconds);
                continue;
            }
            // A simulated fixture comes with a part of its own, new to this run.
            state([](FixtureState &fixtureState) { fixtureState.runAgain(); });
        }
        // 1. Wait for the port, then ask for a part on it. A port that is not
        // there is looked for cheaply; the reasons a port there does not
        // open are asked for less often, as finding them costs more. A
        // network port has no file to look for: it is there once it connects.
        if (!connection && !NetworkAddress::isNetworkName(device) && !QFileInfo::exists(device)) {
            run.waiting(QStringLiteral("Waiting for the port %1 to appear.").arg(FileName::shown(device)));
            run.restUntil(clock.seconds() + presencePeriodSeconds);
            continue;
        }
        if (!connection) {
            try {
                connection =
                    std::make_unique<BoardConnection>(device, job.baudRates.first(), feedback, job.osc, stop);
                run.attach(connection.get());
            } catch (const KelvraError &error) {
                run.waiting(QStringLiteral("Waiting for the port: %1").arg(error.message()));
                run.restUntil(clock.seconds() + openRetrySeconds);
                continue;
            }
        }
        const double asked = clock.seconds();
        bool answered = false;
        try {
            answered = partAnswers(connection->link, presencePeriodSeconds, stop);
        } catch (const KelvraError &) {
            linkGone();
            continue;
        }
        if (run.ending())
            break;
        const FixtureState seen = state([&](FixtureState &fixtureState) {
            fixtureState.probed(answered, clock.seconds());
            return fixtureState;
        });
        if (seen.phase() != FixtureState::Phase::Arrived) {
            run.waiting(seen.done() ? takeTheBoardOff : waitingForABoard);
            run.restUntil(asked + presencePeriodSeconds);
            continue;
        }

        // 2. A part arrived: once it sits firmly, its job and its one result.
        run.waiting(waitingForABoard);
        run.restUntil(clock.seconds() + FixtureState::settleSeconds);
        int number = 0;
        if (run.ending() || !run.reserveJob(number))
            continue;
        const bool starts = state([&](FixtureState &fixtureState) {
            if (!fixtureState.readyToStart(clock.seconds()))
                return false;
            fixtureState.jobStarted();
            return true;
        });
        if (!starts) {
            run.releaseJob();
            continue;
        }
        feedback = BoardFeedback([&run, number](const QString &step, int percent) { run.working(number, step, percent); });
        BoardReport result = run.runJob(*connection, feedback);
        result.number = number;
        state([&](FixtureState &fixtureState) {
            if (result.boardTouched)
                fixtureState.jobEnded(result.status == JobExit::ok);
            else
                fixtureState.jobNotRun();
        });
        run.report(result);
        if (!connection->port.isOpen())
            linkGone();
        if (simulated)
            simulated->takenOffByHand();
    }
    run.attach(nullptr);
}

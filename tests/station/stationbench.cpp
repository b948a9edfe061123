// A benchmark, not a test: how the station window answers while 16 paced
// boards are programmed and verified at 19200 baud, round after round.
//   stationbench [seconds]   (under xvfb-run, as scripts/grab-station.sh runs grabstation)
// It prints how late a 10 ms timer of the window's thread fires (the wait a
// click or a key would have before the window handles it), the CPU time of
// the window's thread, and the boards that passed meanwhile.
#include "tests/station/stationfixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <ctime>

namespace {

constexpr int boards = 16;

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 20;
    StationFixture line(boards, true);
    line.useImage(2048);
    const auto window = line.openWindow();
    window->showMaximized();
    // Each board is taken off once it has passed and a new one put on a
    // second later, so that the boards go round for the whole run.
    QTimer turnover;
    QObject::connect(&turnover, &QTimer::timeout, [&] {
        for (int board = 0; board < boards; ++board) {
            Simulator &sim = *line.sims[std::size_t(board)];
            if (tile(*window, board)->state() == BoardState::Passed && sim.isOn()
                && textOf(tile(*window, board), "lblHint") == QLatin1String("Take the board off.")) {
                sim.takeOff();
                QTimer::singleShot(1000, [&sim] { sim.putOn(); });
            }
        }
    });
    turnover.start(200);

    QList<double> lateness;
    QElapsedTimer clock;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    double last = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        lateness << std::max(0.0, now - last - 10);
        last = now;
    });
    window->start();
    const double cpuBefore = threadCpuSeconds();
    clock.start();
    tick.start(10);
    QTest::qWait(int(seconds * 1000));
    tick.stop();
    const double cpu = threadCpuSeconds() - cpuBefore;
    const double elapsed = clock.nsecsElapsed() / 1e9;

    std::sort(lateness.begin(), lateness.end());
    const auto at = [&](double share) { return lateness.at(qsizetype(share * double(lateness.size() - 1))); };
    QTextStream(stdout) << QStringLiteral("%1 boards, %2 s: %3, %4\n"
                                          "timer lateness: median %5 ms, 99 % %6 ms, worst %7 ms\n"
                                          "window thread CPU: %8 % of a core\n")
                               .arg(boards)
                               .arg(elapsed, 0, 'f', 1)
                               .arg(textOf(window.get(), "lblPassed"), textOf(window.get(), "lblFailed"))
                               .arg(at(0.5), 0, 'f', 2)
                               .arg(at(0.99), 0, 'f', 2)
                               .arg(lateness.last(), 0, 'f', 2)
                               .arg(100 * cpu / elapsed, 0, 'f', 1);
    window->stop();
    return QTest::qWaitFor([&] { return !window->isRunning(); }, 20'000) ? 0 : 1;
}

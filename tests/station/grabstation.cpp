// Saves the documentation's picture of the station window from a real run:
//   grabstation <png>
// Eight simulated boards on real ptys, each with a serial number: four that
// pass at once, one whose verify fails, and three paced at 19200 baud that are
// still being programmed when the picture is taken. Run it on a real display
// (scripts/grab-station.sh runs it under xvfb-run) so that the fonts are the
// desktop's.
#include "tests/station/stationfixture.h"

#include <QApplication>
#include <QProgressBar>
#include <QTextStream>

namespace {

constexpr int boards = 8;
constexpr int firstPaced = 5;
constexpr int failing = 4;

// Four passed, one failed, the paced ones a good way into their programming.
bool wanted(const QWidget &window)
{
    for (int board = 0; board < boards; ++board) {
        const StationTile *shown = tile(window, board);
        if (board < failing && shown->state() != BoardState::Passed)
            return false;
        if (board == failing && shown->state() != BoardState::Failed)
            return false;
        if (board >= firstPaced
            && (shown->state() != BoardState::Working
                || shown->findChild<QProgressBar *>(QStringLiteral("progress"))->value() < 20 + 15 * (board - firstPaced)))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: grabstation <png>\n";
        return 2;
    }
    StationFixture line(boards);
    // The paced boards replace their fast namesakes.
    for (int board = firstPaced; board < boards; ++board) {
        SimulatorOptions options;
        options.flashSize = 8192;
        options.pace = true;
        line.sims[std::size_t(board)] = std::make_unique<Simulator>(options);
    }
    line.sims[failing]->setFlash(0, QByteArray(16, '\0'));
    writeFixture(line.path(QStringLiteral("serial.txt")), "41000\n");
    line.useImage(4096);
    const auto window = line.openWindow("[serial]\nfile=serial.txt\nat=1FFC\n", "Controller board rev C");
    window->resize(1600, 900);
    window->start();
    // The paced boards start a little apart, as boards put on by hand do.
    for (int board = firstPaced; board < boards; ++board) {
        line.sims[std::size_t(board)]->takeOff();
        QTimer::singleShot(600 * (board - firstPaced), [&line, board] { line.sims[std::size_t(board)]->putOn(); });
    }
    if (!QTest::qWaitFor([&] { return wanted(*window); }, 60'000)) {
        QTextStream(stderr) << "grabstation: the boards did not reach the states of the picture\n";
        return 1;
    }
    QTest::qWait(100);
    if (!window->grab().save(QString::fromLocal8Bit(argv[1]))) {
        QTextStream(stderr) << "grabstation: cannot save " << argv[1] << '\n';
        return 1;
    }
    return 0;
}

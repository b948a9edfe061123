// Saves the documentation's picture of the station window from a real run:
//   grabstation <png> [boards]
// Eight simulated boards on real ptys (or as many as asked, in groups of
// eight), each with a serial number, of a batch of 50 in a lot: in each
// group two that pass, one that passes and is taken off, one fixture
// switched off (in the second group a board that does not answer instead),
// one whose verify fails, and three paced at 19200 baud that are still being
// programmed when the picture is taken. The ports go by by-id names. The
// window fills the screen. Run it on a real display (scripts/grab-station.sh
// runs it under xvfb-run) so that the fonts are the desktop's.
#include "tests/station/stationfixture.h"

#include <QApplication>
#include <QProgressBar>
#include <QScreen>
#include <QTextStream>

namespace {

// Within each group of eight boards.
constexpr int group = 8;
constexpr int takenOff = 2;
constexpr int switchedOff = 3; // in the second group, the board that does not answer
constexpr int failing = 4;
constexpr int firstPaced = 5;

BoardState wantedState(int board)
{
    switch (board % group) {
    case takenOff:
        return BoardState::Empty;
    case switchedOff:
        return board < group ? BoardState::Off : BoardState::NoAnswer;
    case failing:
        return BoardState::Failed;
    default:
        return board % group < firstPaced ? BoardState::Passed : BoardState::Working;
    }
}

// Every board in its state, the paced ones a good way into their job.
bool wanted(const QWidget &window, int boards)
{
    for (int board = 0; board < boards; ++board) {
        const StationTile *shown = tile(window, board);
        const int place = board % group;
        if (shown->state() != wantedState(board))
            return false;
        if (place >= firstPaced
            && shown->findChild<QProgressBar *>(QStringLiteral("progress"))->value() < 20 + 15 * (place - firstPaced))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int boards = argc == 3 ? QString::fromLocal8Bit(argv[2]).toInt() : group;
    if (argc < 2 || argc > 3 || boards < 1 || boards > 16) {
        QTextStream(stderr) << "usage: grabstation <png> [boards]\n";
        return 2;
    }
    StationFixture line(boards);
    // The paced boards replace their fast namesakes.
    for (int board = 0; board < boards; ++board) {
        if (board % group < firstPaced)
            continue;
        SimulatorOptions options;
        options.flashSize = 8192;
        options.pace = true;
        line.sims[std::size_t(board)] = std::make_unique<Simulator>(options);
    }
    for (int board = failing; board < boards; board += group)
        line.sims[std::size_t(board)]->setFlash(0, QByteArray(16, '\0'));
    for (int board = group + switchedOff; board < boards; board += group)
        line.sims[std::size_t(board)]->setFaults({QStringLiteral("mute-at=1")});
    line.useByIdLinks();
    writeFixture(line.path(QStringLiteral("serial.txt")), "41000\n");
    line.useImage(4096);
    const auto window = line.openWindow("count=50\nlot=L-2417\noperator=Ana Ruiz\n[serial]\nfile=serial.txt\nat=1FFC\n",
                                        "Controller board rev C");
    window->setGeometry(window->screen()->availableGeometry());
    if (boards > switchedOff)
        tile(*window, switchedOff)->findChild<QPushButton *>(QStringLiteral("cmdFixtureOff"))->click();
    window->start();
    // The paced boards start a little apart, as boards put on by hand do.
    for (int board = 0; board < boards; ++board) {
        const int place = board % group;
        if (place < firstPaced)
            continue;
        line.sims[std::size_t(board)]->takeOff();
        QTimer::singleShot(600 * (place - firstPaced), [&line, board] { line.sims[std::size_t(board)]->putOn(); });
    }
    // The boards to be taken off go once they have passed.
    QTimer takeOff;
    QObject::connect(&takeOff, &QTimer::timeout, [&] {
        for (int board = takenOff; board < boards; board += group) {
            if (tile(*window, board)->state() == BoardState::Passed)
                line.sims[std::size_t(board)]->takeOff();
        }
    });
    takeOff.start(100);
    if (!QTest::qWaitFor([&] { return wanted(*window, boards); }, 60'000)) {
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

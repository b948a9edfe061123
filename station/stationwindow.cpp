/*
 * Drives the operator's window around one ProductionRunner at a time: a Start builds a runner from
 * m_job, has it check the job and connects its signals, and those signals then update the tiles,
 * the foot and the head. m_runner doubles as the running flag, so starting, stopping, reloading,
 * closing and the rate all branch on whether it is null. When the runner reports its end,
 * runnerFinished() folds its tallies and time into the window's totals, lets go of it and carries
 * out a close that was put off. The StationMemory is handed to each runner in turn, so what it
 * holds of the fixtures outlasts a single run.
 */
#include "station/stationwindow.h"

#include "base/filename.h"
#include "production/boardlabels.h"
#include "production/boardname.h"
#include "production/jobexit.h"
#include "production/jobrecord.h"
#include "production/productionlog.h"
#include "production/stationjob.h"
#include "production/stationmemory.h"
#include "station/lotdialog.h"
#include "station/printabletext.h"
#include "station/stationfoot.h"
#include "station/stationhead.h"
#include "station/stationtile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

// The height of a tile's state word: as large as the screen allows, from
// this down to minimumTypeSize.
constexpr int largestTypeSize = 96;
// The search in fitToScreen() ends at this size even when the window still does not fit.
constexpr int minimumTypeSize = 28;
constexpr int tileSpacing = 8;
constexpr int compactTileSpacing = 4;
// A screen lower than this gets the compact foot: smaller counters, fewer log lines.
constexpr int compactHeight = 1000;
// What a maximized window's title bar takes of the screen's available height.
constexpr int titleBarAllowance = 32;

// The sums go into the result by position, not by name, so their order matters.
StationTallies added(const StationTallies &a, const StationTallies &b)
{
    return {a.passed + b.passed, a.failed + b.failed, a.serialsUsed + b.serialsUsed,
            a.serialsSpent + b.serialsSpent, a.elapsedSeconds + b.elapsedSeconds};
}

} // namespace

// No boards still give 1 column, which keeps the divisions by the column count in this file valid.
// Five boards get 3 columns, and 7 get 4 and so two rows.
int tileColumns(int boards)
{
    if (boards <= 3)
        return std::max(boards, 1);
    // Without this case 4 boards would fall into the next one and stand as 3 and 1.
    if (boards == 4)
        return 2;
    if (boards <= 6)
        return 3;
    return 4;
}

// job is moved into m_job, so the memory and the head are built from m_job and not from the
// parameter. That works because m_job is declared before them in the class, and members are
// initialized in that order.
StationWindow::StationWindow(const QString &jobName, ProductionJob job, const QStringList &notices,
                             const StationChoices &choices, QWidget *parent)
    : QWidget(parent), m_job(std::move(job)), m_choices(choices),
      m_memory(std::make_shared<StationMemory>(int(boardNamesOf(m_job).size()))), m_head(new StationHead(jobName, m_job, this)),
      m_foot(new StationFoot(this))
{
    setObjectName(QStringLiteral("frmStation"));
    setWindowTitle(QStringLiteral("%1 - Kelvra Station").arg(jobName));

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->addWidget(m_head);
    // The tiles alone have a stretch factor, so height beyond what the head and the foot need goes
    // to them.
    layout->addLayout(layOutTiles(), 1);
    layout->addWidget(m_foot);
    // Needs the tiles that layOutTiles() has just made.
    showPlan();

    // Qt tells the main Return key from the keypad's Enter, so both are bound.
    for (const auto key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this,
                &StationWindow::startOrStop);
    connect(m_foot, &StationFoot::startStopClicked, this, &StationWindow::startOrStop);
    connect(m_head, &StationHead::reloadRequested, this, &StationWindow::reloadImage);
    // Only the interval is set here: start() starts the timer and runnerFinished() stops it.
    m_rateTick.setInterval(1000);
    connect(&m_rateTick, &QTimer::timeout, this, &StationWindow::showRate);
    m_head->showWho(m_job.lot, m_job.operatorName);
    showTallies({});
    showRate();
    showRunning();
    // Comes after the head, the foot and the tiles have been filled, since it measures them.
    fitToScreen();
    for (const QString &notice : notices)
        m_foot->addLogLine(QString(), notice);
}

// The largest type with which the whole window fits the screen it is on.
void StationWindow::fitToScreen()
{
    const QRect available = screen()->availableGeometry();
    const bool compact = available.height() < compactHeight;
    // The compact form, the margins and the spacings are settled before the type is searched,
    // because tileWidth and neededSize() are worked out from them.
    m_foot->setCompact(compact);
    const int margin = compact ? 4 : 11;
    m_head->setCompact(compact, available.width() - 2 * margin);
    layout()->setContentsMargins(margin, margin, margin, margin);
    layout()->setSpacing(compact ? 4 : 6);
    m_tileGrid->setSpacing(compact ? compactTileSpacing : tileSpacing);
    for (StationTile *tile : std::as_const(m_tiles))
        tile->setCompact(compact);
    const int columns = tileColumns(int(m_tiles.size()));
    const QMargins margins = layout()->contentsMargins();
    const int spacing = m_tileGrid->spacing();
    // The width one column can have. With 8 tiles on an available area of 1920 x 1040 there are 4
    // columns, margins of 11 and three gaps of 8: (1920 - 22 - 24) / 4 = 468.
    const int tileWidth = (available.width() - margins.left() - margins.right() - spacing * (columns - 1)) / columns;
    // Each size has to be set on the tiles before it can be measured. The steps of 2 lead from 96
    // exactly to 28, where the loop ends at the latest.
    for (int type = largestTypeSize;; type -= 2) {
        for (StationTile *tile : std::as_const(m_tiles))
            tile->setTypeSize(type);
        const QSize needed = neededSize();
        // The first tile stands for all of them, here and in neededSize(). Its widest line is held
        // against the column separately from the window's total width.
        const bool fits = needed.height() <= available.height() - titleBarAllowance
            && needed.width() <= available.width()
            && (m_tiles.isEmpty() || m_tiles.first()->widestLine() <= tileWidth);
        if (fits || type <= minimumTypeSize)
            break;
    }
}

// The window's smallest size with the tiles' type as it is now, added up from
// its parts: the window's own layout answers only once the events of the
// change have reached it.
QSize StationWindow::neededSize() const
{
    const int columns = tileColumns(int(m_tiles.size()));
    // Rounds up: 5 tiles in 3 columns make (5 + 2) / 3 = 2 rows.
    const int rows = (int(m_tiles.size()) + columns - 1) / columns;
    // A tile as tall as its tallest state needs: the type is chosen while the
    // tiles are stopped, and must still fit when they show their results.
    const QSize tile = m_tiles.isEmpty() ? QSize()
                                         : m_tiles.first()->minimumSizeHint().expandedTo(
                                               {0, m_tiles.first()->tallestHeight()});
    // Drops the sizes the layout has cached; minimumSize() could otherwise still answer for the
    // foot as it was before setCompact().
    m_foot->layout()->invalidate();
    const QSize foot = m_foot->layout()->minimumSize();
    const QSize head = m_head->minimumSizeHint();
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    const int between = m_tileGrid->spacing();
    const int width = std::max({head.width(), foot.width(), columns * tile.width() + (columns - 1) * between});
    // Head, grid and foot are three items of the outer layout, hence two of its gaps. The gaps
    // between the rows are the grid's own and can differ in size.
    const int height = head.height() + rows * tile.height() + (rows - 1) * between + foot.height() + 2 * spacing;
    return {margins.left() + width + margins.right(), margins.top() + height + margins.bottom()};
}

// The native window that reports a change of screen need not exist before the widget is shown, so
// the connection is made here and not in the constructor. m_screenWatched limits it to the first
// show; with a second connection each change would fit the window twice.
void StationWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_screenWatched && windowHandle()) {
        m_screenWatched = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &StationWindow::fitToScreen);
        fitToScreen();
    }
}

// A tile per port, in rows of tileColumns().
QLayout *StationWindow::layOutTiles()
{
    // Made without a parent: addLayout() in the constructor hands it to the window's layout, which
    // then owns it.
    auto *tiles = new QGridLayout;
    tiles->setSpacing(tileSpacing);
    m_tileGrid = tiles;
    const int columns = tileColumns(int(m_job.ports.size()));
    // The names the runner gives the boards, in the order it numbers them.
    const QStringList names = boardNames(m_job.ports);
    // Indexed by board like m_tiles and m_job.ports, so the three have to keep the same order and
    // length.
    m_logNames = labelledBoardNames(m_job);
    for (const QString &port : std::as_const(m_job.ports)) {
        // The list's size before the append is this tile's index. The runner's signals name the
        // board by it, and the lambdas below keep it by value, since the loop variable is gone
        // when they run.
        const int index = int(m_tiles.size());
        // The operator's name for the fixture, with its port where it is needed.
        const QString label = m_job.labels.value(index);
        // value() gives an empty text for a port without a label, and the tile then shows the
        // board's name.
        auto *tile = new StationTile(label.isEmpty() ? names.at(index) : label, this);
        tile->setObjectName(QStringLiteral("tile%1").arg(index));
        tile->setToolTip(FileName::shown(port));
        // Fills row by row: in 3 columns, index 4 goes to row 1, column 1.
        tiles->addWidget(tile, index / columns, index % columns);
        connect(tile, &StationTile::runAgainRequested, this, [this, index] { runAgain(index); });
        connect(tile, &StationTile::switchRequested, this, [this, index](bool off) { switchFixture(index, off); });
        m_tiles.append(tile);
    }
    // Equal stretch shares the width evenly among the columns, as the tileWidth of fitToScreen()
    // assumes.
    for (int column = 0; column < columns; ++column)
        tiles->setColumnStretch(column, 1);
    // The bound is the last row's index: 5 tiles in 3 columns give 4 / 3 = 1, so rows 0 and 1.
    // Without tiles it is -1 and no row is touched.
    for (int row = 0; row <= (int(m_tiles.size()) - 1) / columns; ++row)
        tiles->setRowStretch(row, 1);
    return tiles;
}

// The runner is created without a parent, so one that is still there is left to this delete. After
// runnerFinished() the pointer is null and the delete does nothing.
StationWindow::~StationWindow()
{
    // Its destructor stops the boards and waits for their threads.
    delete m_runner;
}

void StationWindow::startOrStop()
{
    if (m_runner)
        stop();
    else
        start();
}

// The lot and the operator are asked for first, because the runner is built from the m_job that
// askWho() fills in. Until prepare() has accepted the job the runner stays in a unique_ptr: on a
// refusal it is destroyed on return, m_runner stays null and the window still counts as stopped.
void StationWindow::start()
{
    if (m_runner || !askWho())
        return;
    auto runner = std::make_unique<ProductionRunner>(m_job, m_memory);
    const JobCheck check = runner->prepare();
    if (check.status != JobExit::ok) {
        m_foot->showNotice(check.error);
        m_foot->addLogLine(QString(), check.error);
        return;
    }
    for (const QString &notice : check.notices)
        m_foot->addLogLine(QString(), notice);
    if (onLineCounter() && check.nextSerial)
        m_head->showCounter(QStringLiteral("Counter '%1' of the line: next %2").arg(m_job.serial.counter).arg(*check.nextSerial));
    m_runner = runner.release();
    // Connected before the runner starts, so that its first reports already reach the tiles.
    connectRunner();
    m_foot->showNotice({});
    m_foot->addLogLine(QString(), QStringLiteral("Started."));
    m_running.start();
    m_rateTick.start();
    m_runner->start();
    showRunning();
}

// Only passes the request on: the window counts as running until runnerFinished() clears m_runner.
// Once a stop has been requested, further calls do nothing.
void StationWindow::stop()
{
    if (!m_runner || m_runner->stopRequested())
        return;
    m_runner->requestStop();
    m_foot->showNotice(QStringLiteral("Stopping: a board that is being programmed finishes its critical steps first."));
    showRunning();
}

// Passing the window as the context object makes Qt run the lambdas in the window's thread,
// whichever thread emits, so they may touch the widgets. It also ends the connections with the
// window.
void StationWindow::connectRunner()
{
    connect(m_runner, &ProductionRunner::boardWaiting, this,
            [this](int board, const QString &what) { m_tiles.at(board)->showWaiting(what); });
    connect(m_runner, &ProductionRunner::boardWorking, this,
            [this](int board, int number, const QString &step, int percent) {
                m_tiles.at(board)->showWorking(number, step, percent);
            });
    connect(m_runner, &ProductionRunner::boardPassed, this, &StationWindow::boardPassed);
    connect(m_runner, &ProductionRunner::boardFailed, this, &StationWindow::boardFailed);
    connect(m_runner, &ProductionRunner::boardFinishing, this, [this](int board, const QString &what) {
        m_tiles.at(board)->showFinishing(what);
        m_foot->addLogLine(m_logNames.at(board), QStringLiteral("Stopping: ") + what);
    });
    connect(m_runner, &ProductionRunner::talliesChanged, this, &StationWindow::showTallies);
    connect(m_runner, &ProductionRunner::lineNotice, this, [this](const QString &text) {
        m_foot->showNotice(text);
        m_foot->addLogLine(QString(), text);
    });
    connect(m_runner, &ProductionRunner::finished, this, &StationWindow::runnerFinished);
}

void StationWindow::showCounterTaken(const BoardReport &report)
{
    // Other stations take numbers of the counter too: what this one knows is the last it took.
    if (onLineCounter() && !report.serial.isEmpty())
        m_head->showCounter(QStringLiteral("Counter '%1' of the line: %2 taken last here").arg(m_job.serial.counter, report.serial));
}

bool StationWindow::onLineCounter() const
{
    return !m_job.serial.counter.isEmpty();
}

void StationWindow::boardPassed(int board, const BoardReport &report)
{
    showCounterTaken(report);
    StationTile *tile = m_tiles.at(board);
    tile->showPassed(report);
    // The rate is given running time, not the time of day, so pauses between a stop and the next
    // Start do not count against it.
    m_rate.passed(runningSeconds());
    showRate();
    QString line = QStringLiteral("PASS  board %1").arg(report.number);
    if (!report.serial.isEmpty())
        line += QStringLiteral("  serial %1").arg(report.serial);
    // arg() applies to the literal alone, before the +, so a percent sign in the serial is not
    // taken for a placeholder.
    m_foot->addLogLine(m_logNames.at(board), line + QStringLiteral("  %1 s").arg(report.seconds, 0, 'f', 1));
}

// The counter is brought up to date first, for a board that was not touched as well, since its
// report may carry a serial. Such a board then returns early: its tile shows no failure and there
// is no beep.
void StationWindow::boardFailed(int board, const BoardReport &report)
{
    showCounterTaken(report);
    StationTile *tile = m_tiles.at(board);
    if (!report.boardTouched) {
        tile->showNotRun(report.reason);
        m_foot->addLogLine(m_logNames.at(board), QStringLiteral("Not started: %1").arg(report.reason));
        return;
    }
    tile->showFailed(report);
    // A job that says nothing about the beep gets it.
    if (m_choices.beep.value_or(true)) {
        QApplication::beep();
        Q_EMIT failCueSounded();
    }
    const QString word = report.noAnswer ? QStringLiteral("NO ANSWER: ") + noAnswerAdvice : QStringLiteral("FAIL");
    m_foot->addLogLine(m_logNames.at(board), QStringLiteral("%1  board %2  %3").arg(word).arg(report.number).arg(report.reason));
}

// now holds the current run alone. If the ended runs passed 10 boards and this one 3, the foot and
// the batch show 13. An empty set shows the ended runs only.
void StationWindow::showTallies(const StationTallies &now)
{
    const StationTallies all = added(m_before, now);
    m_foot->showTallies(all, m_job.serial.enabled());
    m_head->showBatch(all.passed, m_job.count);
}

// m_running goes on counting after a stop, so it is read only while there is a runner. With 90 s
// from ended runs and 30000 ms in this one the result is 120.
double StationWindow::runningSeconds() const
{
    return m_ranBefore + (m_runner ? m_running.elapsed() / 1000.0 : 0);
}

// Recomputed every second while the station runs: boards that stop coming
// take the figure down.
void StationWindow::showRate()
{
    m_foot->showRate(m_rate.perHour(runningSeconds()));
}

void StationWindow::runnerFinished()
{
    // Taken while m_runner is still set, or this run's time would be left out. From here until
    // m_runner is cleared, runningSeconds() would count the run twice, so showRate() must not be
    // called in between.
    m_ranBefore = runningSeconds();
    m_rateTick.stop();
    // The run's counts go into m_before before the empty set is shown; the other way round the
    // counters would fall back to the earlier runs.
    m_before = added(m_before, m_runner->tallies());
    showTallies({});
    const QString why = m_runner->endReason();
    m_foot->addLogLine(QString(), why.isEmpty() ? QStringLiteral("Stopped.") : QStringLiteral("Stopped: %1").arg(why));
    // A station that stopped by itself (its counter out, its log not
    // writable, its count reached) says why for all to see.
    const bool byItself = !why.isEmpty() && !m_runner->stopRequested();
    // Its threads have ended; it goes once its signal has been delivered.
    m_runner->deleteLater();
    // Cleared at once and not when the deletion happens, because showRunning(), closeEvent() and
    // whoever handles stopped() take a set pointer for a running station.
    m_runner = nullptr;
    // Tiles in other states, such as one with a board's result, keep what they show.
    for (StationTile *tile : std::as_const(m_tiles)) {
        if (tile->state() == BoardState::Waiting || tile->state() == BoardState::Working)
            tile->showStopped();
    }
    m_foot->showNotice(byItself ? QStringLiteral("The station stopped: %1").arg(printableText(why)) : QString());
    showRunning();
    Q_EMIT stopped();
    // This close() comes back through closeEvent(), which finds no runner now and accepts.
    if (m_closeWhenStopped)
        close();
}

void StationWindow::runAgain(int board)
{
    // The fixture's state decides, in the runner's loop as after the next Start.
    m_memory->withFixture(board, [](FixtureState &state) { state.runAgain(); });
    m_tiles.at(board)->showRunAgain();
    m_foot->addLogLine(m_logNames.at(board), QStringLiteral("Run again, as the operator asked."));
}

// Refused during a run even though showRunning() disables the head's reload then: the image
// changes only between two runs.
void StationWindow::reloadImage()
{
    if (m_runner)
        return;
    if (m_choices.confirmReload
        && !confirmed(QStringLiteral("Reload the image from %1? The boards from now on get the image as it is "
                                     "on disk now.")
                          .arg(FileName::shown(m_job.imageFile))))
        return;
    // Loaded into a copy, so that a failed load leaves m_job, and with it the next Start, as it
    // was.
    ProductionJob reloaded = m_job;
    QString error;
    QStringList notices;
    if (!loadStationImage(reloaded, error, notices)) {
        m_foot->showNotice(QStringLiteral("The image was not reloaded: %1").arg(error));
        return;
    }
    m_job = std::move(reloaded);
    m_head->showImage(m_job);
    showPlan();
    m_foot->showNotice({});
    m_foot->addLogLine(QString(), QStringLiteral("Image reloaded, SHA-256 %1.").arg(shortSha256(m_job.sha256)));
    for (const QString &notice : std::as_const(notices))
        m_foot->addLogLine(QString(), notice);
}

// The tiles share one read-only plan derived from m_job, so this has to run again when the job
// gets another image.
void StationWindow::showPlan()
{
    const std::shared_ptr<const JobPlan> plan = JobPlan::of(m_job);
    for (StationTile *tile : std::as_const(m_tiles))
        tile->setPlan(plan);
}

// Reads the state from m_runner itself, so it has to be called after m_runner changes and after a
// stop has been requested.
void StationWindow::showRunning()
{
    const bool stopping = m_runner && m_runner->stopRequested();
    m_foot->showRunning(m_runner != nullptr, stopping);
    m_head->setReloadEnabled(!m_runner);
}

void StationWindow::closeEvent(QCloseEvent *event)
{
    if (!m_runner) {
        event->accept();
        return;
    }
    // The window closes once the runner has ended: a board in a step that
    // must not be cut short finishes it first.
    event->ignore();
    // A close is already pending, and the operator is not asked a second time.
    if (m_closeWhenStopped)
        return;
    const bool programming = std::any_of(m_tiles.cbegin(), m_tiles.cend(), [](const StationTile *tile) {
        return tile->state() == BoardState::Working;
    });
    // A board in work brings up this question whatever confirmQuit says. A No returns with the
    // event ignored, and the station runs on.
    if (programming
        && !confirmed(QStringLiteral("Boards are being programmed. Stop the station and close "
                                     "it? Each board first finishes the step it is in if that "
                                     "step must not be cut short.")))
        return;
    if (!programming && m_choices.confirmQuit
        && !confirmed(QStringLiteral("The station is running. Stop it and close it?")))
        return;
    stopAndClose();
}

// The flag is set before stop(), since runnerFinished() looks at it to close the window. The
// notice comes after stop(), whose own notice it replaces.
void StationWindow::stopAndClose()
{
    m_closeWhenStopped = true;
    if (!m_runner) {
        close();
        return;
    }
    stop();
    m_foot->showNotice(QStringLiteral("Closing once every board has finished its critical steps."));
}

// No is the default button, so a stray Enter changes nothing.
bool StationWindow::confirmed(const QString &question)
{
    return QMessageBox::question(this, QStringLiteral("Kelvra Station"), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
        == QMessageBox::Yes;
}

// Offers the values of m_job for editing and writes back only those that were asked for, so the
// next Start offers them again. A cancel leaves m_job untouched.
bool StationWindow::askWho()
{
    if (!m_choices.askLot && !m_choices.askOperator)
        return true;
    LotDialog dialog(m_choices.askLot, m_job.lot, m_choices.askOperator, m_job.operatorName, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (m_choices.askLot)
        m_job.lot = dialog.lot();
    if (m_choices.askOperator)
        m_job.operatorName = dialog.operatorName();
    m_head->showWho(m_job.lot, m_job.operatorName);
    return true;
}

void StationWindow::switchFixture(int board, bool off)
{
    // The loop reads the switch before it asks for a part.
    m_memory->withFixture(board, [off](FixtureState &state) { state.switchOff(off); });
    StationTile *tile = m_tiles.at(board);
    tile->setSwitchedOff(off);
    // Switched on again, the tile needs a state to show: with a runner it waits for a board,
    // without one it is stopped.
    if (!off) {
        if (m_runner)
            tile->showWaiting(QStringLiteral("Waiting for a board."));
        else
            tile->showStopped();
    }
    m_foot->addLogLine(m_logNames.at(board), off ? QStringLiteral("Switched off.") : QStringLiteral("Switched on."));
    if (m_job.logFile.isEmpty())
        return;
    ProductionLog log(m_job.logFile);
    QString failure;
    const QByteArray line = loopEventLine(off ? QStringLiteral("fixture-off") : QStringLiteral("fixture-on"),
                                          m_job.operationName(), {}, m_job.ports.at(board));
    // The switch has taken effect by now. Both ways the log can fail end in failure, which brings
    // up a notice but does not undo the switch.
    if (!log.open())
        failure = log.errorString();
    else
        log.appendLine(line, failure);
    if (!failure.isEmpty())
        m_foot->showNotice(QStringLiteral("The switch is not in the production log %1: %2").arg(log.shownName(), failure));
}

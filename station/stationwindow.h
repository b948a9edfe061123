#pragma once

#include "production/boardrate.h"
#include "production/productionjob.h"
#include "production/productionrunner.h"
#include "production/stationjob.h"

#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>

class QGridLayout;
class QLayout;
class StationFoot;
class StationHead;
class StationMemory;
class StationTile;

// kelvra-station's window: what an operator on the line watches. The head
// says what the station programs, a tile per port shows its board, the
// counters count the station's boards, Start/Stop (also Space or Enter) runs
// the job as the hands-free loop on every port, and the log pane keeps the
// last boards' lines. It lays itself out for the screen it is on, in the
// largest type with which everything fits. Every board runs on the production runner's threads;
// the window only shows what the runner reports, and never closes while a
// board is in a step that must not be cut short.
class StationWindow : public QWidget
{
    Q_OBJECT

public:
    // `notices` are what reading the job had to say (data beyond the part, a
    // parts table set aside): the log pane shows them from the start.
    // `choices`: what the job file asks of the window itself.
    StationWindow(const QString &jobName, ProductionJob job, const QStringList &notices = {},
                  const StationChoices &choices = {}, QWidget *parent = nullptr);
    ~StationWindow() override;

    bool isRunning() const { return m_runner != nullptr; }

public Q_SLOTS:
    void start();
    void stop();
    // Stops the station without asking and closes the window once every
    // board's job has ended (a signal asks for this).
    void stopAndClose();

Q_SIGNALS:
    // The runner of a Start has ended its last board.
    void stopped();
    // A board failed, and the station sounded its cue for it (when the job's beep is on).
    void failCueSounded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QLayout *layOutTiles();
    void fitToScreen();
    QSize neededSize() const;
    void showPlan();
    void startOrStop();
    void reloadImage();
    // The board on the fixture is to be run again, whatever it has done.
    void runAgain(int board);
    void connectRunner();
    // The job's serial numbers come from its line's counter.
    bool onLineCounter() const;
    // The head's counter after a board that took a number.
    void showCounterTaken(const BoardReport &report);
    void boardPassed(int board, const BoardReport &report);
    void boardFailed(int board, const BoardReport &report);
    void showTallies(const StationTallies &now);
    // The station's running time, over every Start since the window opened.
    double runningSeconds() const;
    void showRate();
    void runnerFinished();
    void showRunning();
    // The lot and the operator, when the job file asks for them; false: the operator cancelled.
    bool askWho();
    // The operator switched the fixture off or on; the log pane and the production log say so.
    void switchFixture(int board, bool off);
    bool confirmed(const QString &question);

    ProductionJob m_job;
    StationChoices m_choices;
    ProductionRunner *m_runner = nullptr;
    // What each fixture's board has had done to it, kept from one Start to the next.
    std::shared_ptr<StationMemory> m_memory;
    StationTallies m_before; // of the runs that have ended since the window opened
    bool m_closeWhenStopped = false;
    bool m_screenWatched = false;
    BoardRate m_rate;
    double m_ranBefore = 0;   // the running time of the runs that have ended
    QElapsedTimer m_running;  // since the last Start
    QTimer m_rateTick;
    StationHead *m_head;
    QGridLayout *m_tileGrid = nullptr;
    QList<StationTile *> m_tiles;
    QStringList m_logNames; // each board's name in the log pane
    StationFoot *m_foot;
};

// The columns of the tiles' grid for this many boards, so that 1 to 16 fill a
// wide screen: 4 boards as 2 x 2, 8 as 4 x 2, 16 as 4 x 4.
int tileColumns(int boards);

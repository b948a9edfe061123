#pragma once

#include "production/jobprogress.h"
#include "station/boardstate.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QTimer>

#include <memory>
#include <optional>

class ElidedLabel;
class QLabel;
class QPushButton;
class QProgressBar;
class StateIcon;
struct BoardReport;

// One board's tile: the fixture's name (its label, or its port's), its state
// in large type with an icon, what it is doing or how it ended, a progress bar
// for the whole board job while it works, what the operator does next, its own
// counts, and the switch that turns the fixture off and on. It shows
// what the production runner reports, nothing more: a result stays while its
// board is on the fixture, and once the board is taken off the tile says
// EMPTY, with the result in its small line.
class StationTile : public QFrame
{
    Q_OBJECT

public:
    StationTile(const QString &boardName, QWidget *parent = nullptr);

    // The height of the state's word in logical pixels; the rest follows it.
    void setTypeSize(int pixels);
    // A low screen's tile: narrower margins.
    void setCompact(bool compact);
    // The width the tile needs for its widest line in full at this type size:
    // the icon and the longest state word, or the counts beside the port's ellipsis.
    int widestLine() const;
    // The height the tile needs in its tallest state at this type size: a
    // result with a reason of two lines, its Run again and its hint, or a
    // working board's step and bar.
    int tallestHeight() const;
    // The weights of the bar for the boards to come.
    void setPlan(std::shared_ptr<const JobPlan> plan);

    void showStopped();
    void showWaiting(const QString &what);
    void showWorking(int number, const QString &step, int percent);
    void showPassed(const BoardReport &report);
    void showFailed(const BoardReport &report);
    // The job never reached the board (no serial number was left for it, a
    // stop came first): no result, the board waits as it did.
    void showNotRun(const QString &reason);
    // A stop was asked during a step that must not be cut short.
    void showFinishing(const QString &what);
    // The operator asked for the board to be run again: it is, once it answers.
    void showRunAgain();

    // The fixture is switched off (or on again): while off the tile says OFF
    // whatever the loop says, but for the result of a job that was under way.
    void setSwitchedOff(bool off);
    bool isSwitchedOff() const { return m_switchedOff; }

    BoardState state() const { return m_state; }

Q_SIGNALS:
    // The operator switches the fixture off, or on again (cmdFixtureOff).
    void switchRequested(bool off);
    // The operator asks for the board on the fixture, which has its result,
    // to be run again (Run again, shown with a result).
    void runAgainRequested();

public:
    QString boardName() const { return m_boardName; }
    int passed() const { return m_passed; }
    int failed() const { return m_failed; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Run again says so where the tile has room, or shows its sign.
    void fitRunAgain();
    int runAgainSignWidth() const;
    void setState(BoardState state, const QString &detail);
    void placeDetail(bool working);
    // Emphasised: what the operator must do next, in larger type.
    void setHint(const QString &hint, bool emphasised = false);
    void showProgress();
    void showCounts();
    void describe();

    QString m_boardName; // the fixture's label, or its port's short name
    BoardState m_state = BoardState::Stopped;
    int m_passed = 0;
    int m_failed = 0;
    int m_typeSize = 0;
    QString m_last;             // "Last: PASS, serial 3000"
    std::shared_ptr<const JobPlan> m_plan;
    int m_number = 0;           // the working board's
    std::optional<JobProgress> m_job;
    QElapsedTimer m_jobClock;
    QTimer m_progressPace;      // shows the working board's progress
    ElidedLabel *m_name;
    QLabel *m_counts;
    StateIcon *m_icon;
    QLabel *m_word;
    QLabel *m_detail;
    QLabel *m_step;
    QProgressBar *m_progress;
    QLabel *m_hint;
    QPushButton *m_runAgain;
    QPushButton *m_switch;
    bool m_switchedOff = false;
};

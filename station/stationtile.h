#pragma once

#include "station/boardstate.h"

#include <QFrame>
#include <QTimer>

class QLabel;
class QProgressBar;
class StateIcon;
struct BoardReport;

// One board's tile: the port's name, its state in large type with an icon,
// what it is doing or how it ended, a progress bar while it works, and its
// own counts. It shows what the production runner reports, nothing more: a
// result stays until the next board on the port starts.
class StationTile : public QFrame
{
    Q_OBJECT

public:
    StationTile(const QString &portName, QWidget *parent = nullptr);

    // The height of the state's word in logical pixels; the rest follows it.
    void setTypeSize(int pixels);

    void showStopped();
    void showWaiting(const QString &what);
    void showWorking(int number, const QString &step, int percent);
    void showPassed(const BoardReport &report);
    void showFailed(const BoardReport &report);
    // A stop was asked during a step that must not be cut short.
    void showFinishing(const QString &what);

    BoardState state() const { return m_state; }
    QString portName() const { return m_portName; }
    int passed() const { return m_passed; }
    int failed() const { return m_failed; }

private:
    void setState(BoardState state, const QString &detail);
    void setHint(const QString &hint);
    void showCounts();
    void describe();

    QString m_portName;
    BoardState m_state = BoardState::Stopped;
    int m_passed = 0;
    int m_failed = 0;
    int m_percent = 0;          // the working board's last report
    QTimer m_progressPace;      // shows it on the bar
    QLabel *m_name;
    QLabel *m_counts;
    StateIcon *m_icon;
    QLabel *m_word;
    QLabel *m_detail;
    QProgressBar *m_progress;
    QLabel *m_hint;
};

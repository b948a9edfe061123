#pragma once

#include "production/productionrunner.h"

#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The station window's foot: the station's counters and its notice, the log
// pane of the last boards, and Start/Stop, side by side.
class StationFoot : public QWidget
{
    Q_OBJECT

public:
    explicit StationFoot(QWidget *parent = nullptr);

    // The lines the log pane keeps at most.
    static constexpr int logLines = 300;

    // A low screen's foot: smaller counters and fewer log lines.
    void setCompact(bool compact);
    // The counters of every Start since the window opened; the serials'
    // only when the job hands out serial numbers.
    void showTallies(const StationTallies &all, bool serials);
    // Boards per hour, once the figure means something.
    void showRate(std::optional<double> perHour);
    // The station-wide line under the counters; empty: none.
    void showNotice(const QString &text);
    // A line of the log pane, with the time and the board's name (none for the station's own).
    void addLogLine(const QString &board, const QString &text);
    // Start, Stop, or Stopping while the boards finish their critical steps.
    void showRunning(bool running, bool stopping);

Q_SIGNALS:
    void startStopClicked();

private:
    QLabel *m_passed;
    QLabel *m_failed;
    QLabel *m_perHour;
    QLabel *m_serialsUsed;
    QLabel *m_serialsSpent;
    QLabel *m_notice;
    QPlainTextEdit *m_log;
    QPushButton *m_startStop;
    QGridLayout *m_counters;
};

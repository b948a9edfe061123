#pragma once

#include "base/feedback.h"
#include "cli/progressfold.h"

#include <QElapsedTimer>
#include <QString>

class Interruption;

// The command line's Feedback: every status-line message on stderr, one per
// line, as the desktop program would show it. On a terminal that can redraw
// a line (not TERM=dumb) the dotted progress texts give way to one live bar;
// elsewhere they are folded into a
// line per 10 % (ProgressFold) unless every text is wanted. Repeats of the
// same text are printed once. Questions are answered by --yes or asked on the
// terminal; a signal leaves them unanswered.
class CliFeedback : public Feedback
{
public:
    // Verbose keeps every progress text whole without a terminal.
    enum class Verbosity { Quiet, Normal, Verbose };

    CliFeedback(Verbosity verbosity, bool assumeYes, const Interruption &interruption);
    ~CliFeedback() override;

    void status(const QString &text) override;
    void beep() override {}
    void notice(const QString &title, const QString &text, Icon icon) override;
    bool confirm(const QString &title, const QString &text) override;
    void progress(qint64 done, qint64 total) override;

    QString lastStatus() const { return m_lastStatus; }
    // Whether a question could be asked: --yes was given, or stdin and stderr are a terminal.
    bool canConfirm() const;
    // Whether a question was answered No, or left unanswered by a signal.
    bool declined() const { return m_declined; }
    // Prints the last status line even in quiet mode (a failure is never silent).
    void reportFailure();
    // A line about the run itself ("Interrupted."), printed even in quiet mode.
    void note(const QString &text);

private:
    void printLine(const QString &text);
    void clearBar();

    Verbosity m_verbosity;
    bool m_assumeYes;
    const Interruption &m_interruption;
    bool m_terminal; // stdin's questions are answered there
    bool m_bar;      // the progress is drawn as a bar
    bool m_declined = false;
    QString m_lastStatus;
    QString m_lastPrinted;
    ProgressFold m_fold; // without a bar, unless Verbose
    QString m_barLabel; // the transfer's base text, as "Programming Flash"
    bool m_barShown = false;
    QElapsedTimer m_progressClock;
    qint64 m_lastDrawMs = -1;
};

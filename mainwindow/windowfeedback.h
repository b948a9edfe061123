#pragma once

#include "base/feedback.h"

#include <functional>

class QLineEdit;
class QWidget;

// The main window's side of an operation: the status line txtStatus, the
// system beep, modal message boxes over the window, the command enabling, and
// the oscillator box that an operation without a frequency points the user to.
class WindowFeedback : public Feedback
{
public:
    WindowFeedback(QWidget *window, QLineEdit *statusLine, QLineEdit *oscillatorBox,
                   std::function<void(bool)> setCommandsEnabled);

    void status(const QString &text) override;
    void beep() override;
    void notice(const QString &title, const QString &text, Icon icon) override;
    bool confirm(const QString &title, const QString &text) override;
    void setCommandsEnabled(bool enabled) override;
    void oscillatorNeeded() override;

    // Once the program is ending, an operation still unwinding shows no box
    // and its questions are answered No.
    void silence() { m_silent = true; }

private:
    QWidget *m_window;
    QLineEdit *m_statusLine;
    QLineEdit *m_oscillatorBox;
    std::function<void(bool)> m_setCommandsEnabled;
    bool m_silent = false;
};

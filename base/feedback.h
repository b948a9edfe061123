#pragma once

#include <QString>
#include <QtGlobal>

// The title of the notices that belong to no particular check: the program's
// name in capitals.
inline const QString generalNoticeTitle = QStringLiteral("KELVRA");

// What an operation needs from whoever started it. The main window shows the
// status line and message boxes, the command line writes to stderr and answers
// from its flags, tests record everything and answer from a script.
class Feedback
{
public:
    enum class Icon { None, Exclamation, Information };

    virtual ~Feedback() = default;

    // Replaces the status line.
    virtual void status(const QString &text) = 0;
    // The platform's default alert sound.
    virtual void beep() = 0;
    // A modal box with an OK button.
    virtual void notice(const QString &title, const QString &text, Icon icon) = 0;
    // A modal Yes/No question without an icon; true for Yes.
    virtual bool confirm(const QString &title, const QString &text) = 0;

    // Bytes of the range done so far out of the whole, for a progress bar; the
    // dotted status texts carry the same news for the status line.
    virtual void progress(qint64 done, qint64 total) { Q_UNUSED(done) Q_UNUSED(total) }
    // DisableCmds (false) and EnableCmds (true) of the main window.
    virtual void setCommandsEnabled(bool enabled) { Q_UNUSED(enabled) }
    // The oscillator frequency has to be entered before the part can be reached:
    // the main window puts the caret in its oscillator box.
    virtual void oscillatorNeeded() {}
};

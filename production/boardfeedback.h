#pragma once

#include "base/feedback.h"

#include <QString>

#include <functional>
#include <optional>

// The feedback of a job on one board of a station: each status text and the
// transfer's progress go to onStep as the step's text, without its progress
// dots, and a percentage. Nobody sits at a station to answer a question: the
// job was set up beforehand, so every question is answered Yes.
class BoardFeedback : public Feedback
{
public:
    using StepReport = std::function<void(const QString &step, int percent)>;
    explicit BoardFeedback(StepReport onStep) : m_onStep(std::move(onStep)) {}

    void status(const QString &text) override;
    void beep() override {}
    void notice(const QString &title, const QString &text, Icon icon) override;
    bool confirm(const QString &, const QString &) override { return true; }
    void progress(qint64 done, qint64 total) override;

    QString lastStatus() const { return m_lastStatus; }
    // The bytes of the transfer under way done so far, as its progress last said.
    qint64 transferDone() const { return m_done; }
    // A stop was asked: the step under way is the one it cuts short, whatever
    // the operation then says as it gives up.
    void noteStop();
    // The step that a stop cut short, or else the step under way.
    QString stepAtStop() const { return m_stepAtStop.value_or(m_step); }

private:
    void report();

    StepReport m_onStep;
    QString m_lastStatus;
    QString m_step;
    std::optional<QString> m_stepAtStop;
    int m_percent = 0;
    qint64 m_done = 0;
};

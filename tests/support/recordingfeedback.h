#pragma once

#include "base/feedback.h"

#include <QList>
#include <QStringList>

// A Feedback that records everything an operation reports and answers its
// questions from a script.
class RecordingFeedback : public Feedback
{
public:
    struct Notice
    {
        QString title;
        QString text;
        Icon icon;
    };

    void status(const QString &text) override { statuses.append(text); }
    void beep() override { ++beeps; }
    void notice(const QString &title, const QString &text, Icon icon) override
    {
        notices.append({title, text, icon});
    }
    bool confirm(const QString &title, const QString &text) override
    {
        questions.append(title + QLatin1Char('|') + text);
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    void progress(qint64 done, qint64 total) override
    {
        lastProgress = done;
        progressTotal = total;
    }
    void setCommandsEnabled(bool enabled) override { commandStates.append(enabled); }

    QString lastStatus() const { return statuses.isEmpty() ? QString() : statuses.last(); }

    QStringList statuses;
    int beeps = 0;
    QList<Notice> notices;
    QStringList questions;
    QList<bool> answers; // scripted answers to confirm(), taken in order; No when empty
    QList<bool> commandStates;
    qint64 lastProgress = 0;
    qint64 progressTotal = 0;
};

#pragma once

#include "base/feedback.h"

// A Feedback that shows nothing and answers every question No: for the tools
// that run the operations without anyone watching (the benchmark, the
// picture taker).
class SilentFeedback : public Feedback
{
public:
    void status(const QString &) override {}
    void beep() override {}
    void notice(const QString &, const QString &, Icon) override {}
    bool confirm(const QString &, const QString &) override { return false; }
};

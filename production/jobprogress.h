#pragma once

#include "production/productionjob.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// What one board's job takes, step by step, in seconds at the job's line
// rate: the weights of a single progress bar for the whole job. Made once
// per job (and again when its image is reloaded), shared by every board.
struct JobPlan
{
    // The erase's own estimate (the "may take up to" of its notice); 0 without an erase.
    double eraseSeconds = 0;
    // The program step's time after each of its records, from the range's
    // start: a record left out as blank costs nothing. Empty without a program step.
    std::vector<double> programSeconds;
    int programBytes = 0; // the range the program step's percent counts
    double verifySeconds = 0; // 0 without a verify

    static std::shared_ptr<const JobPlan> of(const ProductionJob &job);
};

// The steps a bar names; Other before the first of them (connecting, the
// rate, the identification) and for the jobs that have none of them.
enum class JobStep { Other, Erase, Program, Verify };

// How far one board's job has come, from the step texts and percents the
// production runner reports for it (boardWorking). The runner's percent is
// the transfer's own and starts again at each step; this one covers the
// whole job, weighted by each step's time, and never goes down. The erase
// reports nothing while a block is erased, so its share grows with the time
// since it began, up to its estimate. Times are seconds since the job began.
class JobProgress
{
public:
    explicit JobProgress(std::shared_ptr<const JobPlan> plan);

    void report(const QString &step, int percent, double seconds);

    // 0 to 100 at this time; never less than it said before.
    int percent(double seconds);
    JobStep step() const { return m_step; }
    // The seconds the erase may still take by its estimate, while it runs.
    std::optional<int> eraseSecondsLeft(double seconds) const;

private:
    double secondsDone(double seconds) const;
    double stepSeconds(JobStep step) const;

    std::shared_ptr<const JobPlan> m_plan;
    JobStep m_step = JobStep::Other;
    double m_stepFraction = 0; // of the step under way, by its time
    double m_stepBegan = 0;
    int m_reported = 0; // the runner's last percent
    int m_shown = 0;
};

// "Erasing", "Programming", "Verifying"; empty for Other.
QString jobStepName(JobStep step);

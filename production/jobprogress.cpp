/*
 * Estimates how long a job's erase, program and verify steps take, and turns the texts reported
 * for a board into one percentage for the whole job. JobPlan::of makes the estimate, which is then
 * shared read-only. Each JobProgress only moves forward through the steps: report() recognises a
 * text and notes how much of its step is done, and percent() weighs that by the plan's seconds.
 * The caller supplies the time.
 */
#include "production/jobprogress.h"

#include "base/progresstexts.h"
#include "operations/eraseblocks.h"
#include "operations/erasetime.h"
#include "operations/markedblocks.h"
#include "operations/programflash.h"
#include "production/boardimage.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace {

constexpr int recordBytes = 16;
constexpr int displayBlockBytes = 0x400;
// A program record is answered with its echo, a status character and a line
// end; the echo comes back as the record goes out.
constexpr int programAnswerCharacters = 3;
// A display request ("AAAA" to "BBBB"): its record, a CR, the echo and a line end.
constexpr int displayRequestCharacters = 23;
// One display line: "AAAA=", 32 hex digits and the line end.
constexpr int displayLineCharacters = 39;

double eraseEstimate(const QList<int> &blocks, int fosc)
{
    double seconds = 0;
    for (const EraseBlock &block : eraseBlocks()) {
        if (blocks.contains(block.number))
            seconds += CalcEraseTime(qint16(fosc), block.size);
    }
    return seconds;
}

// The step a report's text belongs to, and whether it says that step ended.
struct StepText
{
    JobStep step = JobStep::Other;
    bool ended = false;
};

// Recognises a step by its wording alone, so these strings must match the reported texts exactly.
// Any other text gives Other, which moves no step in report().
StepText stepText(const QString &text)
{
    if (text.startsWith(QLatin1String("This Erase Operation may take up to"))
        || text.startsWith(QLatin1String("Erasing Block ")))
        return {JobStep::Erase, false};
    if (text == QLatin1String("The Selected Blocks have been Erased."))
        return {JobStep::Erase, true};
    if (text == ProgressTexts::programming)
        return {JobStep::Program, false};
    if (text == QLatin1String("Flash Programming Successful."))
        return {JobStep::Program, true};
    if (text == ProgressTexts::verifying)
        return {JobStep::Verify, false};
    if (text == QLatin1String("Flash Verified OK."))
        return {JobStep::Verify, true};
    return {};
}

} // namespace

std::shared_ptr<const JobPlan> JobPlan::of(const ProductionJob &job)
{
    auto plan = std::make_shared<JobPlan>();
    // Ten bits per character, counting the start and stop bits: about 0.52 ms at 19200 baud, the
    // fallback when the job lists no rate.
    const double characterSeconds = 10.0 / job.baudRates.value(0, 19200);
    const bool program = job.operation == JobOperation::Program;
    // A board's own range: its serial number's place may widen it.
    const BoardImage board =
        boardImage(job, program && job.serial.enabled() ? std::optional<quint64>(0) : std::nullopt);
    const AddressRange &range = board.range;
    const bool anyRange = job.image && range.start <= range.end;

    if (program && job.erase)
        plan->eraseSeconds = eraseEstimate(MarkedBlocks::touchedBy(range).blocks(), job.osc.fosc);
    else if (job.operation == JobOperation::Erase)
        plan->eraseSeconds = eraseEstimate(job.eraseBlocks, job.osc.fosc);

    if (program && anyRange) {
        plan->programBytes = range.end - range.start + 1;
        double seconds = 0;
        // Records left out still get an entry, so that report() can turn a byte count into an
        // index. A range of 100 bytes gives seven entries, the last for 4 bytes. A full record
        // costs 11 + 32 + 3 = 46 characters, about 24 ms at 19200 baud.
        for (int address = range.start; address <= range.end; address += recordBytes) {
            const int count = std::min(recordBytes, range.end + 1 - address);
            if (!(job.skipBlank && isErasedRecord(board.bytes, address, count)))
                seconds += (11 + 2 * count + programAnswerCharacters) * characterSeconds;
            plan->programSeconds.push_back(seconds);
        }
    }
    const bool verify = (program && !job.noVerify) || job.operation == JobOperation::Verify;
    if (verify && anyRange) {
        // A block counts in full even if the range ends inside it; only the highest address cuts
        // it short. A full one has (1023 + 16) / 16 = 64 lines, so 23 + 64 * 39 = 2519 characters.
        for (int block = range.start; block <= range.end; block += displayBlockBytes) {
            const int lines = (std::min(block + displayBlockBytes - 1, DataBuffer::highestAddress) - block
                               + recordBytes) / recordBytes;
            plan->verifySeconds += (displayRequestCharacters + lines * displayLineCharacters) * characterSeconds;
        }
    }
    return plan;
}

JobProgress::JobProgress(std::shared_ptr<const JobPlan> plan) : m_plan(std::move(plan)) {}

void JobProgress::report(const QString &step, int percent, double seconds)
{
    // Stored before the text is examined, because percent() falls back on it when the plan has no
    // timed step.
    m_reported = percent;
    const StepText said = stepText(step);
    // A step's texts come in order; one of a step already passed changes nothing.
    if (said.step == JobStep::Other || said.step < m_step)
        return;
    if (said.step > m_step) {
        m_step = said.step;
        m_stepFraction = 0;
        m_stepBegan = seconds;
    }
    double fraction = said.ended ? 1.0 : 0.0;
    if (!said.ended && m_step == JobStep::Program && !m_plan->programSeconds.empty()) {
        // The percent counts the range's bytes; the time is in the records sent.
        const auto &done = m_plan->programSeconds;
        const qint64 bytes = qint64(m_plan->programBytes) * std::clamp(percent, 0, 100) / 100;
        // Half of 100 bytes is 50, or three whole records, so done[2] is the time spent. The full
        // count takes every entry, since dividing would drop a short last record: 100 / 16 is 6,
        // not 7.
        const std::size_t records = bytes >= m_plan->programBytes ? done.size() : std::size_t(bytes / recordBytes);
        if (records > 0 && done.back() > 0)
            fraction = done[records - 1] / done.back();
    } else if (!said.ended && m_step == JobStep::Verify) {
        fraction = std::clamp(percent, 0, 100) / 100.0;
    }
    m_stepFraction = std::max(m_stepFraction, fraction);
}

double JobProgress::stepSeconds(JobStep step) const
{
    switch (step) {
    case JobStep::Erase:
        return m_plan->eraseSeconds;
    case JobStep::Program:
        return m_plan->programSeconds.empty() ? 0 : m_plan->programSeconds.back();
    case JobStep::Verify:
        return m_plan->verifySeconds;
    case JobStep::Other:
        break;
    }
    return 0;
}

double JobProgress::secondsDone(double seconds) const
{
    double done = 0;
    // Verify is not listed because no step follows it, so it is never behind m_step.
    for (const JobStep step : {JobStep::Erase, JobStep::Program}) {
        if (step < m_step)
            done += stepSeconds(step);
    }
    double fraction = m_stepFraction;
    // Capped at the whole estimate, so an erase that overruns waits there instead of eating into
    // the next step's share.
    if (m_step == JobStep::Erase && m_plan->eraseSeconds > 0)
        fraction = std::max(fraction, std::min(1.0, (seconds - m_stepBegan) / m_plan->eraseSeconds));
    return done + fraction * stepSeconds(m_step);
}

int JobProgress::percent(double seconds)
{
    // With 2 s of erase, 6 s of program and 2 s of verify, a program step half done gives 100 * (2
    // + 3) / 10 = 50.
    const double total = stepSeconds(JobStep::Erase) + stepSeconds(JobStep::Program) + stepSeconds(JobStep::Verify);
    // A job without any of the three steps has only the runner's percent.
    const int now = total > 0 ? int(std::floor(100 * secondsDone(seconds) / total)) : m_reported;
    m_shown = std::max(m_shown, std::clamp(now, 0, 100));
    return m_shown;
}

std::optional<int> JobProgress::eraseSecondsLeft(double seconds) const
{
    if (m_step != JobStep::Erase || m_stepFraction >= 1)
        return std::nullopt;
    // Rounded up, and held at 0 once the estimate has passed: 2.3 s into a 5 s erase gives 3.
    return int(std::ceil(std::max(0.0, m_plan->eraseSeconds - (seconds - m_stepBegan))));
}

QString jobStepName(JobStep step)
{
    switch (step) {
    case JobStep::Erase:
        return QStringLiteral("Erasing");
    case JobStep::Program:
        return QStringLiteral("Programming");
    case JobStep::Verify:
        return QStringLiteral("Verifying");
    case JobStep::Other:
        break;
    }
    return {};
}

#include "cli/clifeedback.h"

#include "base/progresstexts.h"
#include "cli/terminalanswer.h"
#include "formats/hexfiletexts.h"

#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

// Only the beginning is compared, so whatever follows it does not matter.
bool isBlockText(const QString &text)
{
    return text.startsWith(ProgressTexts::readingBlock)
        || text.startsWith(ProgressTexts::verifyingBlock);
}

// The texts that only say how far a transfer has got; on a terminal the bar
// says it instead.
bool isProgressText(const QString &text)
{
    static const QStringList bases = {ProgressTexts::programming, ProgressTexts::reading,
                                      ProgressTexts::verifying, HexFileTexts::reading,
                                      HexFileTexts::saving};
    return bases.contains(withoutProgressDots(text)) || isBlockText(text);
}

// A terminal that can take the cursor back to the line's start and clear the
// line: a dumb one (TERM=dumb, as Emacs's shell has, or no TERM) shows "\r"
// and "ESC[K" as they are.
bool drawsBar()
{
    const QByteArray term = qgetenv("TERM");
    return isatty(STDERR_FILENO) == 1 && !term.isEmpty() && term != "dumb";
}

// Rounds to the nearest second: 89.6 becomes 90 and shows as "1:30". Minutes are not carried into
// hours.
QString formatSeconds(double seconds)
{
    const int whole = int(seconds + 0.5);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

CliFeedback::CliFeedback(Verbosity verbosity, bool assumeYes, const Interruption &interruption)
    : m_verbosity(verbosity), m_assumeYes(assumeYes), m_interruption(interruption),
      m_terminal(isatty(STDERR_FILENO) == 1), m_bar(drawsBar())
{
}

CliFeedback::~CliFeedback()
{
    // Removes a bar left standing when a transfer ended early.
    clearBar();
}

void CliFeedback::status(const QString &text)
{
    m_lastStatus = text;
    if (m_verbosity == Verbosity::Quiet)
        return;
    if (m_bar && isProgressText(text)) {
        if (!isBlockText(text))
            m_barLabel = withoutProgressDots(text);
        return; // the bar shows it
    }
    if (!m_bar && m_verbosity == Verbosity::Normal) {
        if (const std::optional<QString> line = m_fold.status(text))
            printLine(*line);
        return;
    }
    if (text == m_lastPrinted)
        return;
    printLine(text);
}

// Leaves m_lastStatus alone, so a notice never becomes the job's result text.
void CliFeedback::notice(const QString &title, const QString &text, Icon icon)
{
    Q_UNUSED(title)
    Q_UNUSED(icon)
    if (m_verbosity == Verbosity::Quiet)
        return;
    printLine(text);
}

bool CliFeedback::canConfirm() const
{
    // Both ends must be a terminal: the question goes to standard error and the answer comes from
    // standard input.
    return m_assumeYes || (isatty(STDIN_FILENO) == 1 && m_terminal);
}

bool CliFeedback::confirm(const QString &title, const QString &text)
{
    if (m_assumeYes)
        return true;
    if (!canConfirm()) {
        m_declined = true;
        return false;
    }
    clearBar();
    QTextStream err(stderr);
    err << title << ":\n" << QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"))
        << " [y/N] " << Qt::flush;
    const std::optional<QString> typed = readAnswer(m_interruption);
    if (!typed) {
        err << '\n' << Qt::flush; // past the question, for what follows
        m_declined = true;
        return false;
    }
    // Anything but y or yes declines, a bare Enter included. Blanks and case do not matter, so " Y
    // " agrees.
    const QString answer = typed->trimmed().toLower();
    const bool yes = answer == QLatin1String("y") || answer == QLatin1String("yes");
    m_declined = !yes;
    return yes;
}

void CliFeedback::progress(qint64 done, qint64 total)
{
    if (m_verbosity == Verbosity::Quiet || total <= 0)
        return;
    if (!m_bar) {
        if (m_verbosity == Verbosity::Normal) {
            if (const std::optional<QString> line = m_fold.progress(done, total))
                printLine(*line);
        }
        return;
    }
    if (done == 0 || !m_progressClock.isValid()) {
        m_progressClock.start();
        // A transfer reports its start before its first text names it: the
        // bar waits for that name rather than show the last transfer's.
        if (done == 0)
            return;
    }
    const qint64 now = m_progressClock.elapsed();
    // Redrawing more than a few times a second only costs time on slow terminals.
    if (done < total && m_lastDrawMs >= 0 && now - m_lastDrawMs < 100)
        return;
    m_lastDrawMs = now;

    constexpr int width = 30;
    const int filled = int(width * done / total);
    const double seconds = now / 1000.0;
    const double rate = seconds > 0 ? done / seconds : 0;
    const QString left = rate > 0 ? formatSeconds((total - done) / rate) : QStringLiteral("--:--");
    const QString line = QStringLiteral("\r%1 [%2%3] %4/%5 bytes  %6 B/s  %7 left ")
                             .arg(m_barLabel, QString(filled, QLatin1Char('#')),
                                  QString(width - filled, QLatin1Char('.')))
                             .arg(done)
                             .arg(total)
                             .arg(qint64(rate))
                             .arg(left);
    QTextStream(stderr) << line << Qt::flush;
    m_barShown = true;
    if (done >= total)
        clearBar();
}

void CliFeedback::reportFailure()
{
    // Other verbosities showed their statuses as they came; printing again would repeat them.
    if (m_verbosity == Verbosity::Quiet && !m_lastStatus.isEmpty())
        printLine(m_lastStatus);
}

// Printed even when quiet, unlike notice().
void CliFeedback::note(const QString &text)
{
    printLine(text);
}

void CliFeedback::printLine(const QString &text)
{
    clearBar();
    // One write per line, so that the lines of boards on other threads stay whole.
    QTextStream(stderr) << text + QLatin1Char('\n') << Qt::flush;
    m_lastPrinted = text;
}

void CliFeedback::clearBar()
{
    if (!m_barShown)
        return;
    // Goes back to the start of the line and erases to its end, so a shorter text leaves no
    // remains of the bar.
    QTextStream(stderr) << "\r\033[K" << Qt::flush;
    m_barShown = false;
    m_lastDrawMs = -1;
}

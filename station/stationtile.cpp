#include "station/stationtile.h"

#include "production/productionrunner.h"
#include "station/elidedlabel.h"
#include "station/printabletext.h"
#include "station/stateicon.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

// What the runner says of a port once the board on it is off, and while a
// board with a result is still on it.
const QString boardAwaited = QStringLiteral("Waiting for a board.");
const QString takeOff = QStringLiteral("Take the board off.");
// Run again's text, and its sign where the tile has no room for the text
// beside a long word (NO ANSWER on a tile of sixteen).
const QString runAgainText = QStringLiteral("Run again");
const QString runAgainSign = QStringLiteral("\u21BB");

QLabel *tileLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // A long reason wraps inside the tile rather than widening the grid.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

void setPixelSize(QWidget *widget, int pixels, bool bold)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    widget->setFont(font);
}

// One decimal: 12.34 reads "12.3 s".
QString seconds(double value)
{
    return QStringLiteral("%1 s").arg(value, 0, 'f', 1);
}

// The type of a tile's lines: readable from two metres even on a tile of
// sixteen, and never so large that the port's name has no room.
int textSize(int typeSize)
{
    return std::clamp(typeSize * 3 / 8, 16, 22);
}

} // namespace

StationTile::StationTile(const QString &boardName, QWidget *parent)
    : QFrame(parent), m_boardName(boardName), m_plan(std::make_shared<JobPlan>()), m_name(new ElidedLabel(this)),
      m_counts(new QLabel(this)), m_icon(new StateIcon(this)), m_word(tileLabel(QStringLiteral("lblState"), this)),
      m_detail(tileLabel(QStringLiteral("lblDetail"), this)), m_step(new QLabel(this)),
      m_progress(new QProgressBar(this)), m_hint(tileLabel(QStringLiteral("lblHint"), this)),
      m_runAgain(new QPushButton(runAgainText, this)),
      m_switch(new QPushButton(QStringLiteral("Switch off"), this))
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    m_name->setObjectName(QStringLiteral("lblPort"));
    m_name->setText(boardName);
    // The counts are short, and shown whole: the port's name gives way.
    m_counts->setObjectName(QStringLiteral("lblCounts"));
    m_counts->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_counts->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_icon->setObjectName(QStringLiteral("icon"));
    m_detail->setWordWrap(true);
    m_detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_hint->setWordWrap(true);
    m_step->setObjectName(QStringLiteral("lblStep"));
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setRange(0, 100);
    // Sixteen boards report some five hundred percents a second: the bar
    // shows the job's progress ten times a second, and the erase's time left
    // goes down though the erase reports nothing.
    m_progressPace.setInterval(100);
    connect(&m_progressPace, &QTimer::timeout, this, &StationTile::showProgress);
    for (QWidget *working : {static_cast<QWidget *>(m_progress), static_cast<QWidget *>(m_step)}) {
        QSizePolicy keepPlace = working->sizePolicy();
        keepPlace.setRetainSizeWhenHidden(true);
        working->setSizePolicy(keepPlace);
    }

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setVerticalSpacing(2);
    layout->addWidget(m_name, 0, 0, 1, 2);
    layout->addWidget(m_counts, 0, 2);
    layout->addWidget(m_icon, 1, 0);
    // Beside a result's short word, where it takes no line of its own: a board
    // with a result is not run again until it is taken off, or the operator
    // says so here (a board reseated on its pogo pins, say).
    auto *stateRow = new QHBoxLayout;
    stateRow->addWidget(m_word, 1);
    stateRow->addWidget(m_runAgain, 0, Qt::AlignVCenter);
    layout->addLayout(stateRow, 1, 1, 1, 2);
    auto *bar = new QHBoxLayout;
    bar->addWidget(m_step);
    bar->addWidget(m_progress, 1);
    layout->addLayout(bar, 3, 0, 1, 3);
    // The fixture's switch takes from the hint's line only its own width.
    auto *hintRow = new QHBoxLayout;
    hintRow->addWidget(m_hint, 1);
    hintRow->addWidget(m_switch, 0, Qt::AlignRight | Qt::AlignBottom);
    layout->addLayout(hintRow, 4, 0, 1, 3);
    m_switch->setObjectName(QStringLiteral("cmdFixtureOff"));
    m_switch->setCheckable(true);
    m_switch->setFocusPolicy(Qt::NoFocus);
    m_switch->setToolTip(QStringLiteral("Switched off, the fixture is neither asked for a board nor run"));
    connect(m_switch, &QPushButton::clicked, this, &StationTile::switchRequested);
    m_runAgain->setObjectName(QStringLiteral("cmdRunAgain"));
    m_runAgain->setFocusPolicy(Qt::NoFocus); // Space and Enter stay Start and Stop
    m_runAgain->setToolTip(QStringLiteral("Run the job again on the board on this fixture"));
    m_runAgain->setAccessibleName(runAgainText);
    m_runAgain->hide();
    connect(m_runAgain, &QPushButton::clicked, this, &StationTile::runAgainRequested);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(2, 1);
    placeDetail(false);
    setTypeSize(48);
    showCounts();
    showStopped();
}

void StationTile::setTypeSize(int pixels)
{
    m_typeSize = pixels;
    const int text = textSize(pixels);
    setPixelSize(m_word, pixels, true);
    setPixelSize(m_name, text, true);
    setPixelSize(m_counts, text, false);
    setPixelSize(m_detail, text, false);
    setPixelSize(m_step, text, true);
    setPixelSize(m_progress, text, false);
    setPixelSize(m_runAgain, text, false);
    fitRunAgain();
    setPixelSize(m_switch, text, false);
    m_progress->setMinimumHeight(text * 5 / 4);
    m_icon->setSide(pixels);
    // The line keeps the height of its larger type, so that the tile keeps its size.
    QFont emphasised = m_hint->font();
    emphasised.setPixelSize(text * 5 / 4);
    emphasised.setBold(true);
    m_hint->setMinimumHeight(QFontMetrics(emphasised).height());
    setHint(m_hint->text(), m_hint->font().bold());
}

void StationTile::setCompact(bool compact)
{
    layout()->setContentsMargins(compact ? QMargins(6, 1, 6, 1) : QMargins(8, 4, 8, 4));
}

int StationTile::widestLine() const
{
    const QFontMetrics word(m_word->font());
    const auto *grid = static_cast<const QGridLayout *>(layout());
    // A result's word has Run again beside it.
    int widest = 0;
    for (const BoardState state : allBoardStates)
        widest = std::max(widest, word.horizontalAdvance(boardStateWord(state))
                                      + (isResult(state) ? grid->horizontalSpacing() + runAgainSignWidth() : 0));
    const QMargins margins = grid->contentsMargins() + contentsMargins();
    // What to do next, in full beside the fixture's switch.
    QFont emphasised = m_hint->font();
    emphasised.setPixelSize(textSize(m_typeSize) * 5 / 4);
    emphasised.setBold(true);
    const int hint = QFontMetrics(emphasised).horizontalAdvance(takeOff) + grid->horizontalSpacing()
        + m_switch->sizeHint().width();
    const int line = std::max({m_typeSize + grid->horizontalSpacing() + widest,
                               m_name->minimumSizeHint().width() * 4 + m_counts->sizeHint().width(), hint});
    return margins.left() + line + margins.right();
}

int StationTile::tallestHeight() const
{
    const auto *grid = static_cast<const QGridLayout *>(layout());
    const QMargins margins = grid->contentsMargins() + contentsMargins();
    const int line = QFontMetrics(m_detail->font()).lineSpacing();
    const int top = std::max(m_name->sizeHint().height(), m_counts->sizeHint().height());
    const int state = std::max({m_typeSize, m_word->sizeHint().height(), m_runAgain->sizeHint().height()});
    const int bar = std::max({m_progress->minimumHeight(), m_progress->sizeHint().height(), m_step->sizeHint().height()});
    const int middle = std::max(2 * line, line + grid->verticalSpacing() + bar);
    const int rows = top + state + middle + std::max(m_hint->minimumHeight(), m_switch->sizeHint().height());
    return margins.top() + rows + 4 * grid->verticalSpacing() + margins.bottom();
}

// The sign with half a line of room on either side.
int StationTile::runAgainSignWidth() const
{
    const QFontMetrics metrics(m_runAgain->font());
    return metrics.horizontalAdvance(runAgainSign) + metrics.height();
}

void StationTile::fitRunAgain()
{
    if (m_runAgain->isHidden())
        return;
    const auto *grid = static_cast<const QGridLayout *>(layout());
    const QMargins margins = grid->contentsMargins() + contentsMargins();
    const int room = width() - margins.left() - margins.right() - m_typeSize - 2 * grid->horizontalSpacing()
        - QFontMetrics(m_word->font()).horizontalAdvance(m_word->text());
    QPushButton full(runAgainText);
    full.setFont(m_runAgain->font());
    const bool text = room >= full.sizeHint().width();
    m_runAgain->setText(text ? runAgainText : runAgainSign);
    m_runAgain->setMaximumWidth(text ? QWIDGETSIZE_MAX : runAgainSignWidth());
}

void StationTile::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitRunAgain();
}

void StationTile::setPlan(std::shared_ptr<const JobPlan> plan)
{
    m_plan = std::move(plan);
}

void StationTile::setSwitchedOff(bool off)
{
    m_switchedOff = off;
    m_switch->setChecked(off);
    m_switch->setText(off ? QStringLiteral("Switch on") : QStringLiteral("Switch off"));
    if (off) {
        setHint(m_last);
        setState(BoardState::Off, QStringLiteral("Switched off: not asked for a board, not run."));
    }
}

void StationTile::showStopped()
{
    if (m_switchedOff)
        return;
    setHint({});
    setState(BoardState::Stopped, QStringLiteral("Press Start."));
}

void StationTile::showWaiting(const QString &what)
{
    if (m_switchedOff)
        return;
    const bool result = isResult(m_state);
    // The result stays on show while its board is on the fixture.
    if (result && what == takeOff) {
        setHint(what, true);
        return;
    }
    // Once it is off, the fixture is shown empty: a result there now would
    // pass for the board the operator puts on next.
    const bool empty = what == boardAwaited && (result || m_state == BoardState::Empty);
    setHint(m_last);
    setState(empty ? BoardState::Empty : BoardState::Waiting, printableText(what));
}

void StationTile::showWorking(int number, const QString &step, int percent)
{
    if (m_state != BoardState::Working || number != m_number) {
        m_number = number;
        m_job.emplace(m_plan);
        m_jobClock.start();
        m_progress->setValue(0);
        setHint({});
    }
    m_job->report(step, percent, m_jobClock.elapsed() / 1000.0);
    const QString detail = QStringLiteral("Board %1: %2").arg(number).arg(printableText(step));
    if (m_state != BoardState::Working) {
        setState(BoardState::Working, detail);
        showProgress();
        m_progressPace.start();
    } else if (detail != m_detail->text()) {
        setState(BoardState::Working, detail);
    }
}

void StationTile::showProgress()
{
    if (m_state != BoardState::Working || !m_job)
        return;
    const double now = m_jobClock.elapsed() / 1000.0;
    const int percent = m_job->percent(now);
    if (percent != m_progress->value())
        m_progress->setValue(percent);
    QString step = jobStepName(m_job->step());
    if (const std::optional<int> left = m_job->eraseSecondsLeft(now))
        step += QStringLiteral(", up to %1 s left").arg(*left);
    if (step != m_step->text())
        m_step->setText(step);
}

void StationTile::showPassed(const BoardReport &report)
{
    ++m_passed;
    showCounts();
    setHint({});
    const QString time = seconds(report.seconds);
    m_last = report.serial.isEmpty() ? QStringLiteral("Last: PASS, board %1").arg(report.number)
                                     : QStringLiteral("Last: PASS, serial %1").arg(report.serial);
    setState(BoardState::Passed, report.serial.isEmpty()
                                     ? QStringLiteral("Board %1 in %2").arg(report.number).arg(time)
                                     : QStringLiteral("Serial %1 in %2").arg(report.serial, time));
}

void StationTile::showFailed(const BoardReport &report)
{
    ++m_failed;
    showCounts();
    setHint({});
    // A failed board's serial number may never have reached it: none is shown.
    const BoardState state = report.noAnswer ? BoardState::NoAnswer : BoardState::Failed;
    m_last = QStringLiteral("Last: %1, board %2").arg(boardStateWord(state)).arg(report.number);
    // For a board that does not answer, what to do about it; the log pane has the reason.
    setState(state, report.noAnswer ? noAnswerAdvice.left(1).toUpper() + noAnswerAdvice.mid(1) + QLatin1Char('.')
                                    : printableText(report.reason));
}

void StationTile::showNotRun(const QString &reason)
{
    setHint(m_last);
    setState(BoardState::Waiting, QStringLiteral("Not started: %1").arg(printableText(reason)));
}

void StationTile::showFinishing(const QString &what)
{
    setHint(QStringLiteral("Stopping: %1").arg(printableText(what)), true);
}

void StationTile::showRunAgain()
{
    setHint(m_last);
    setState(BoardState::Waiting, QStringLiteral("Runs again once the board answers."));
}

void StationTile::setState(BoardState state, const QString &detail)
{
    // A working board reports many times a second: only what changed is redrawn.
    if (detail != m_detail->text())
        m_detail->setText(detail);
    if (state != m_state || m_word->text().isEmpty()) {
        m_state = state;
        m_word->setText(boardStateWord(state));
        m_icon->setState(state);
        const bool working = state == BoardState::Working;
        m_runAgain->setVisible(isResult(state));
        fitRunAgain();
        m_progress->setVisible(working);
        m_step->setVisible(working);
        placeDetail(working);
        if (!working) {
            m_progressPace.stop();
            m_job.reset();
            m_step->clear();
        }
        QPalette colours = palette();
        colours.setColor(QPalette::Window, boardStateBackground(state));
        colours.setColor(QPalette::WindowText, boardStateForeground(state));
        setPalette(colours);
    }
    describe();
}

// A result's reason may take two lines or more: without a bar, it has the
// bar's row as well. A working board's step has one line above the bar.
void StationTile::placeDetail(bool working)
{
    auto *grid = static_cast<QGridLayout *>(layout());
    grid->removeWidget(m_detail);
    grid->addWidget(m_detail, 2, 0, working ? 1 : 2, 3);
    m_detail->setWordWrap(!working);
}

void StationTile::setHint(const QString &hint, bool emphasised)
{
    const int text = textSize(m_typeSize);
    const int pixels = emphasised ? text * 5 / 4 : text;
    if (m_hint->font().pixelSize() != pixels || m_hint->font().bold() != emphasised)
        setPixelSize(m_hint, pixels, emphasised);
    if (hint == m_hint->text())
        return;
    m_hint->setText(hint);
    describe();
}

void StationTile::showCounts()
{
    m_counts->setText(QStringLiteral("%1 passed, %2 failed").arg(m_passed).arg(m_failed));
    describe();
}

// What a screen reader says of the tile: its port and state, then the rest.
void StationTile::describe()
{
    const QString name = QStringLiteral("%1: %2").arg(m_boardName, m_word->text());
    if (name != accessibleName())
        setAccessibleName(name);
    QStringList description{m_detail->text()};
    if (!m_hint->text().isEmpty())
        description << m_hint->text();
    description << m_counts->text();
    const QString text = description.join(QStringLiteral(". "));
    if (text != accessibleDescription())
        setAccessibleDescription(text);
}

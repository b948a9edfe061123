/*
 * Shows one port's board as a coloured tile with a word, an icon, details, a progress bar and pass
 * and fail counts. The show methods turn an event into texts and pass through setState(), which
 * redraws only what differs; showFinishing() changes the hint alone. Progress within a step takes
 * a shorter way: the percent is stored and a timer moves the bar later. Whatever changes a text
 * also calls describe(), so that the accessible text keeps up.
 */
#include "station/stationtile.h"

#include "production/productionrunner.h"
#include "station/stateicon.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

namespace {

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

} // namespace

StationTile::StationTile(const QString &portName, QWidget *parent)
    : QFrame(parent), m_portName(portName), m_name(tileLabel(QStringLiteral("lblPort"), this)),
      m_counts(tileLabel(QStringLiteral("lblCounts"), this)), m_icon(new StateIcon(this)),
      m_word(tileLabel(QStringLiteral("lblState"), this)), m_detail(tileLabel(QStringLiteral("lblDetail"), this)),
      m_progress(new QProgressBar(this)), m_hint(tileLabel(QStringLiteral("lblHint"), this))
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    m_name->setText(portName);
    m_counts->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_icon->setObjectName(QStringLiteral("icon"));
    m_detail->setWordWrap(true);
    m_detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_hint->setWordWrap(true);
    m_progress->setObjectName(QStringLiteral("progress"));
    // Single shot: showWorking() starts it for a new percent, and it rests when no reports come.
    m_progressPace.setSingleShot(true);
    m_progressPace.setInterval(100);
    connect(&m_progressPace, &QTimer::timeout, this, [this] {
        // The board may have passed or failed since the timer was started; the bar is then left
        // alone.
        if (m_state == BoardState::Working)
            m_progress->setValue(m_percent);
    });
    m_progress->setRange(0, 100);
    QSizePolicy keepPlace = m_progress->sizePolicy();
    // The hidden bar keeps its room, so the texts do not jump when work starts or ends.
    keepPlace.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keepPlace);

    auto *layout = new QGridLayout(this);
    layout->addWidget(m_name, 0, 0, 1, 2);
    layout->addWidget(m_counts, 0, 2);
    layout->addWidget(m_icon, 1, 0);
    layout->addWidget(m_word, 1, 1, 1, 2);
    layout->addWidget(m_detail, 2, 0, 1, 3);
    layout->addWidget(m_progress, 3, 0, 1, 3);
    layout->addWidget(m_hint, 4, 0, 1, 3);
    layout->setColumnStretch(1, 1);
    // Spare height goes to the detail text, the one that can grow by wrapping.
    layout->setRowStretch(2, 1);
    setTypeSize(48);
    showCounts();
    // The first setState(): it gives the tile its word, icon and colours.
    showStopped();
}

// Derives the other sizes from the word's. At 48 the name gets 26, the counts and detail 18, the
// hint and bar text 16, and the bar is at least 24 high. The multiplication has to come first, as
// 5 / 9 alone is 0 in whole numbers.
void StationTile::setTypeSize(int pixels)
{
    setPixelSize(m_word, pixels, true);
    setPixelSize(m_name, pixels * 5 / 9, true);
    setPixelSize(m_counts, pixels * 3 / 8, false);
    setPixelSize(m_detail, pixels * 3 / 8, false);
    setPixelSize(m_hint, pixels / 3, false);
    setPixelSize(m_progress, pixels / 3, false);
    m_progress->setMinimumHeight(pixels / 2);
    m_icon->setSide(pixels);
}

// Also clears a result from the tile, so a later showWaiting() shows the waiting state in full.
void StationTile::showStopped()
{
    setHint({});
    setState(BoardState::Stopped, QStringLiteral("Press Start."));
}

void StationTile::showWaiting(const QString &what)
{
    // A result stays on show while its board is taken off and the next awaited.
    if (m_state == BoardState::Passed || m_state == BoardState::Failed) {
        // Only the hint changes here; the word, colours and reason last until showWorking() or
        // showStopped() replaces them.
        setHint(what);
        return;
    }
    setHint({});
    setState(BoardState::Waiting, what);
}

void StationTile::showWorking(int number, const QString &step, int percent)
{
    setHint({});
    const QString detail = QStringLiteral("Board %1: %2").arg(number).arg(step);
    // Stored before the test below, so that a timer already running picks up the newest value:
    // reports of 10, 11 and 12 within one interval move the bar once, to 12.
    m_percent = percent;
    // Within a step, the bar moves ten times a second at the most: sixteen
    // boards report some five hundred percents a second.
    if (m_state == BoardState::Working && detail == m_detail->text()) {
        // Starting a running timer would begin its interval anew, and a steady stream of reports
        // could then hold the bar still.
        if (!m_progressPace.isActive())
            m_progressPace.start();
        return;
    }
    // A new board or step sets the bar at once, before setState() can make it visible with an old
    // value.
    m_progress->setValue(percent);
    setState(BoardState::Working, detail);
}

void StationTile::showPassed(const BoardReport &report)
{
    ++m_passed;
    showCounts();
    setHint({});
    const QString time = seconds(report.seconds);
    // The serial number and time are filled in by one arg() call, so a "%2" inside a serial number
    // is not taken for a placeholder.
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
    setState(BoardState::Failed, report.reason);
}

void StationTile::showFinishing(const QString &what)
{
    // The state and detail stay, since the board's work is still going on; the next show call
    // replaces this hint.
    setHint(QStringLiteral("Stopping: %1").arg(what));
}

void StationTile::setState(BoardState state, const QString &detail)
{
    // A working board reports many times a second: only what changed is redrawn.
    if (detail != m_detail->text())
        m_detail->setText(detail);
    // An empty word marks a tile not yet drawn, which must be filled in even when m_state already
    // equals the state asked for.
    if (state != m_state || m_word->text().isEmpty()) {
        m_state = state;
        m_word->setText(boardStateWord(state));
        m_icon->setState(state);
        m_progress->setVisible(state == BoardState::Working);
        // Starts from the present palette so that only these two roles change; the labels inherit
        // the text colour from the tile.
        QPalette colours = palette();
        colours.setColor(QPalette::Window, boardStateBackground(state));
        colours.setColor(QPalette::WindowText, boardStateForeground(state));
        setPalette(colours);
    }
    // Needed even when the state is the same, because the detail may have changed.
    describe();
}

void StationTile::setHint(const QString &hint)
{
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
    // The port comes first, as in "/dev/ttyUSB0: PASS", which tells the tiles apart by ear.
    const QString name = QStringLiteral("%1: %2").arg(m_portName, m_word->text());
    if (name != accessibleName())
        setAccessibleName(name);
    QStringList description{m_detail->text()};
    if (!m_hint->text().isEmpty())
        description << m_hint->text();
    description << m_counts->text();
    const QString text = description.join(QStringLiteral(". "));
    // Setting a text notifies assistive technology, so one that is unchanged is not set again.
    if (text != accessibleDescription())
        setAccessibleDescription(text);
}

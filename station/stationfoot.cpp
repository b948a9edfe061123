/*
 * Lays out the counters, the log pane and the start button, and shows in them what the caller
 * passes in. The constructor leaves the font sizes of counters and button to setCompact() and the
 * button's word to showRunning(), so both belong before the first showing. The show methods
 * replace what was there and count nothing themselves; only the log builds up. A click on the
 * button is passed on as startStopClicked, and the button changes when showRunning() is next
 * called.
 */
#include "station/stationfoot.h"

#include "station/printabletext.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTime>

#include <cmath>

namespace {

QLabel *counterLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // Its width is set by the widest figure it may hold (see setCompact),
    // not by the text of the moment: the log pane beside it stays in place.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

StationFoot::StationFoot(QWidget *parent)
    : QWidget(parent), m_passed(counterLabel(QStringLiteral("lblPassed"), this)),
      m_failed(counterLabel(QStringLiteral("lblFailed"), this)),
      m_perHour(counterLabel(QStringLiteral("lblBoardsPerHour"), this)),
      m_serialsUsed(counterLabel(QStringLiteral("lblSerialsUsed"), this)),
      m_serialsSpent(counterLabel(QStringLiteral("lblSerialsSpent"), this)),
      m_notice(counterLabel(QStringLiteral("lblNotice"), this)), m_log(new QPlainTextEdit(this)),
      m_startStop(new QPushButton(this)), m_counters(new QGridLayout)
{
    setObjectName(QStringLiteral("foot"));
    m_startStop->setObjectName(QStringLiteral("cmdStartStop"));
    m_startStop->setToolTip(QStringLiteral("Space or Enter"));
    connect(m_startStop, &QPushButton::clicked, this, &StationFoot::startStopClicked);
    m_notice->setWordWrap(true);
    m_log->setObjectName(QStringLiteral("txtLog"));
    m_log->setReadOnly(true);
    // Past this many lines the oldest are dropped, so the pane does not grow with the length of a
    // shift.
    m_log->setMaximumBlockCount(logLines);
    // Without the focus, the pane cannot take the Space or Enter meant for the button.
    m_log->setFocusPolicy(Qt::NoFocus);
    m_log->setAccessibleName(QStringLiteral("The last boards"));
    QFont logFont(QStringLiteral("Monospace"));
    // Asks for another fixed-width font where no family of that name is installed.
    logFont.setStyleHint(QFont::Monospace);
    logFont.setPixelSize(15);
    m_log->setFont(logFont);

    m_counters->setHorizontalSpacing(32);
    m_counters->addWidget(m_passed, 0, 0);
    m_counters->addWidget(m_failed, 0, 1);
    m_counters->addWidget(m_perHour, 0, 2);
    m_counters->addWidget(m_serialsUsed, 1, 0);
    m_counters->addWidget(m_serialsSpent, 1, 1);
    m_counters->addWidget(m_notice, 2, 0, 1, 3);
    auto *foot = new QHBoxLayout(this);
    foot->setContentsMargins(0, 0, 0, 0);
    // The grid was made without a parent and gets its owner here. Counters and log share the spare
    // width two to three, while the button takes none of it.
    foot->addLayout(m_counters, 2);
    foot->addWidget(m_log, 3);
    foot->addWidget(m_startStop, 0, Qt::AlignBottom);
}

void StationFoot::setCompact(bool compact)
{
    const int counterPixels = compact ? 16 : 24;
    // Sample texts that set each label's least width: 12 and 9999999 boards passed take the same
    // room. The notice has no sample, so its minimum is 0 and it wraps within the three columns.
    const QList<std::pair<QLabel *, QString>> widest{
        {m_passed, QStringLiteral("Passed: 0000000")},
        {m_failed, QStringLiteral("Failed: 0000000")},
        {m_perHour, QStringLiteral("Boards per hour: 00000")},
        {m_serialsUsed, QStringLiteral("Serials used: 0000000")},
        {m_serialsSpent, QStringLiteral("Serials spent: 0000000")},
        {m_notice, QString()}};
    for (const auto &[label, text] : widest) {
        QFont font = label->font();
        font.setPixelSize(counterPixels);
        label->setFont(font);
        // Measured in the font just set, so the widths follow each change between compact and full
        // size.
        label->setMinimumWidth(QFontMetrics(font).horizontalAdvance(text));
    }
    QFont buttonFont = m_startStop->font();
    buttonFont.setPixelSize(compact ? 26 : 32);
    buttonFont.setBold(true);
    m_startStop->setFont(buttonFont);
    m_startStop->setMinimumSize(compact ? 180 : 220, compact ? 56 : 72);
    m_counters->setVerticalSpacing(compact ? 0 : 6);
    // Whole lines of the log's own font, plus the frame above and below: with lines of 18 pixels
    // and a frame of 1, that is 56 when compact and 128 otherwise.
    m_log->setFixedHeight((compact ? 3 : 7) * QFontMetrics(m_log->font()).lineSpacing()
                          + 2 * m_log->frameWidth());
}

void StationFoot::showTallies(const StationTallies &all, bool serials)
{
    m_passed->setText(QStringLiteral("Passed: %1").arg(all.passed));
    m_failed->setText(QStringLiteral("Failed: %1").arg(all.failed));
    // Without serial numbers the two labels go blank but keep their cells in the grid.
    m_serialsUsed->setText(serials ? QStringLiteral("Serials used: %1").arg(all.serialsUsed) : QString());
    m_serialsSpent->setText(serials ? QStringLiteral("Serials spent: %1").arg(all.serialsSpent) : QString());
}

void StationFoot::showRate(std::optional<double> perHour)
{
    // Rounded to the nearest whole, halves upwards: 59.5 shows as 60. A missing rate shows a dash,
    // which a real rate of 0 does not.
    m_perHour->setText(perHour ? QStringLiteral("Boards per hour: %1").arg(std::lround(*perHour))
                               : QStringLiteral("Boards per hour: \u2014"));
}

void StationFoot::showNotice(const QString &text)
{
    m_notice->setText(text);
}

void StationFoot::addLogLine(const QString &board, const QString &text)
{
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    // A raw line end would split the entry into several blocks, each counting towards logLines.
    const QString shown = printableText(text);
    m_log->appendPlainText(board.isEmpty() ? QStringLiteral("%1  %2").arg(time, shown)
                                           : QStringLiteral("%1  %2  %3").arg(time, board, shown));
}

void StationFoot::showRunning(bool running, bool stopping)
{
    // The word Stopping needs both flags; when not running, it is Start whatever the other says.
    m_startStop->setText(!running ? QStringLiteral("Start") : stopping ? QStringLiteral("Stopping") : QStringLiteral("Stop"));
    // Disabled while stopping, so that no second click can come before the stop is done.
    m_startStop->setEnabled(!stopping);
}

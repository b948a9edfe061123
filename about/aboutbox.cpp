#include "about/aboutbox.h"

#include "about/delay.h"
#include "widgets/shape.h"
#include "widgets/windowgeometry.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

const QColor boxBlue(0, 0, 255);
// The style sheet of lblFlash spells out the same yellow as rgb(255, 255, 0), so the two have to
// change together for the label to blend in.
const QColor flashYellow(255, 255, 0);
const QColor lightBlue(128, 128, 255);
const QColor panelGrey(192, 192, 192);
constexpr int blinkCount = 10;
constexpr double blinkSeconds = 0.25;

QFont arial(double points, bool bold, bool italic = false)
{
    return layoutFont(QStringLiteral("Arial"), points, bold, italic);
}

QLabel *addLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry,
                 Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop)
{
    QLabel *label = placed(new QLabel(text, parent), QLatin1String(name), geometry);
    label->setAlignment(alignment);
    return label;
}

QLabel *addWhiteLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry,
                      const QFont &font, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop)
{
    QLabel *label = addLabel(parent, name, text, geometry, alignment);
    label->setFont(font);
    // The transparent background lets the dialog's own colour show behind the text, blue at rest
    // and yellow during a blink.
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
}

// A horizontal or vertical line between two points in twips, `width` pixels wide.
void addLine(QWidget *parent, const char *name, QPoint from, QPoint to, const QColor &color, int width)
{
    auto *line = new Shape(parent);
    line->setObjectName(QLatin1String(name));
    line->setBackColor(color);
    // Sorting the ends lets callers give them in either order. Line2 runs upwards from 1215 to
    // 180; unsorted, its height would come out negative.
    const QPoint a(twipsToPixels(std::min(from.x(), to.x())), twipsToPixels(std::min(from.y(), to.y())));
    const QPoint b(twipsToPixels(std::max(from.x(), to.x())), twipsToPixels(std::max(from.y(), to.y())));
    // The direction is judged in pixels, after conversion. The thickness is centred on the line:
    // at width 2 it starts one pixel before the coordinate, at width 1 exactly on it, as 1 / 2 is
    // 0. The + 1 includes the end pixel.
    if (a.y() == b.y())
        line->setGeometry(a.x(), a.y() - width / 2, b.x() - a.x() + 1, width);
    else
        line->setGeometry(a.x() - width / 2, a.y(), width, b.y() - a.y() + 1);
}

QLabel *addPicture(QWidget *parent, const char *name, const QString &resource, const QRect &geometry)
{
    QLabel *picture = addLabel(parent, name, QString(), geometry);
    picture->setPixmap(QPixmap(resource));
    return picture;
}

} // namespace

// The clock is kept by reference, so it must outlive the dialog.
AboutBox::AboutBox(const QString &versionText, QWidget *parent, Clock &clock)
    : QDialog(parent), m_clock(clock)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Kelvra"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/kelvra/icon.png")));
    setFixedSize(twipsToPixels(3276), twipsToPixels(4212));
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    setBackground(boxBlue);

    buildLayout(versionText);
    CenterForm(*this);
}

void AboutBox::buildLayout(const QString &versionText)
{
    // Created bottom layer first. The picture lies beneath the lines: Line2
    // runs just inside its right edge and would vanish under it.
    QLabel *image1 = addPicture(this, "Image1", QStringLiteral(":/kelvra/about.png"),
                                twipsRect(180, 180, 828, 1020));
    // Stretches the picture to the rectangle given; without this it would be drawn at its own size
    // and cut off at the label's edges.
    image1->setScaledContents(true);

    addLine(this, "Line1", {135, 1215}, {990, 1215}, Qt::black, 2);
    addLine(this, "Line2", {990, 1215}, {990, 180}, Qt::black, 1);
    addLine(this, "Line3", {45, 1395}, {3195, 1395}, lightBlue, 2);
    addLine(this, "Line4", {45, 1440}, {3240, 1440}, Qt::black, 2);
    // The panel must come before the labels that stand on it, because later siblings are stacked
    // on top. It ends at 1572 + 2100 = 3672 twips, just above the banner at 3720.
    auto *panel = placed(new Shape(this), QStringLiteral("Shape1"), twipsRect(96, 1572, 3072, 2100));
    panel->setBackColor(panelGrey);
    panel->setBorder(Qt::black, 2);

    const QFont title = arial(14.4, true, true);
    addWhiteLabel(this, "Label5", QStringLiteral("In-System"), twipsRect(1320, 360, 1728, 372), title);
    addWhiteLabel(this, "Label6", QStringLiteral("Programmer"), twipsRect(1305, 675, 1905, 375), title);
    addWhiteLabel(this, "lblVer", versionText, twipsRect(1800, 990, 1275, 225), arial(9, true),
                  Qt::AlignRight | Qt::AlignTop);

    addLabel(this, "Label2", QStringLiteral("Developed for Vantrel by:"), twipsRect(180, 1665, 2400, 240));
    QLabel *maker = addLabel(this, "Label3", QStringLiteral("Kelvra Developers"),
                             twipsRect(405, 1935, 2130, 240), Qt::AlignHCenter | Qt::AlignTop);
    maker->setFont(arial(7.8, true));
    addLabel(this, "Label8", QStringLiteral("2026"), twipsRect(1080, 2160, 825, 195), Qt::AlignHCenter | Qt::AlignTop);
    addLabel(this, "Label9", QStringLiteral("dev@kelvra.invalid"), twipsRect(585, 2430, 1995, 195),
             Qt::AlignHCenter | Qt::AlignTop);
    QLabel *disclaimer = addLabel(this, "Label4",
                                  QStringLiteral("This Software is Provided \"AS-IS\" without Support or Warranty."),
                                  twipsRect(240, 2700, 2712, 492), Qt::AlignHCenter | Qt::AlignTop);
    disclaimer->setWordWrap(true);
    addLabel(this, "Label1", QStringLiteral("www.kelvra.invalid"), twipsRect(540, 3300, 1992, 192),
             Qt::AlignHCenter | Qt::AlignTop);

    m_imgLets = addPicture(this, "imgLets", QStringLiteral(":/kelvra/banner.png"),
                           twipsRect(720, 3720, 1824, 432));
    // The label has no click signal of its own, so the dialog watches its events in eventFilter.
    m_imgLets->installEventFilter(this);

    // Created last so that it covers Label8, Label9 and part of Label4, whose rectangles it
    // overlaps.
    m_lblFlash = addLabel(this, "lblFlash", QStringLiteral("FLASH"), twipsRect(420, 2160, 2316, 804));
    m_lblFlash->setFont(arial(36, false));
    m_lblFlash->setStyleSheet(QStringLiteral("color: white; background: rgb(255, 255, 0);"));
    // Needs the font and style set first, since it resizes the label to fit its text. Only the
    // position of the rectangle above survives.
    m_lblFlash->adjustSize();
    // An explicitly hidden child stays hidden when the dialog is shown, until blinkFlash shows it.
    m_lblFlash->hide();
}

void AboutBox::setBackground(const QColor &color)
{
    // Works on a copy of the current palette so that the other colour roles stay as they are.
    QPalette colors = palette();
    colors.setColor(QPalette::Window, color);
    setPalette(colors);
}

bool AboutBox::onBackground(const QPointF &position) const
{
    // The lines and the panel let clicks through, so they count as background.
    return childAt(position.toPoint()) == nullptr;
}

void AboutBox::mousePressEvent(QMouseEvent *event)
{
    // A plain QLabel ignores presses, so Qt passes those on to the dialog as well; the position
    // test tells them from presses on the background. Any other press clears the flag.
    m_pressedOnBackground = event->button() == Qt::LeftButton && onBackground(event->position());
    event->accept();
}

void AboutBox::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool click = m_pressedOnBackground && event->button() == Qt::LeftButton
        && onBackground(event->position());
    // The dialog is shown again later, so the flag is cleared before closing and each click needs
    // a press of its own.
    m_pressedOnBackground = false;
    // This accept() is the dialog's and hides it; the event's accept() above only stops the event
    // from going further.
    if (click)
        accept();
}

// Only a click on the background closes the box; a dialog's Esc would too.
void AboutBox::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool AboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_imgLets && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        blinkFlash();
        // Stops the release here, so neither the label nor the dialog handles it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Each round waits twice, so a full run takes 10 * 2 * 0.25 = 5 seconds. Every round ends with the
// label hidden and the background blue, the state the layout set up.
void AboutBox::blinkFlash()
{
    for (int i = 0; i < blinkCount; ++i) {
        m_lblFlash->show();
        Delay(blinkSeconds, m_clock);
        // The colour and the label change with no wait between them, so they appear as one step.
        setBackground(flashYellow);
        m_lblFlash->hide();
        Delay(blinkSeconds, m_clock);
        setBackground(boxBlue);
    }
}

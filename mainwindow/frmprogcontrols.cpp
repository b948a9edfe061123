/*
 * Creates the main window's controls and returns them as a struct of plain pointers. Small helpers
 * make one widget each, as a child of the given parent, whose destruction also deletes it; the
 * build functions put the areas of the window together from these helpers. The order of calls
 * matters: the window's font comes first because labels are measured with it, a frame must exist
 * before its children, later siblings lie above earlier ones, and the tab order needs its controls
 * already made. No signal is connected here.
 */
#include "mainwindow/frmprogcontrols.h"

#include "mainwindow/inputcolour.h"
#include "widgets/shape.h"
#include "widgets/windowgeometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

namespace {

// The faces the layout was drawn with; where they are missing, fontconfig
// gives their metric twins (Liberation Sans and Liberation Mono).
QFont arial(double points, bool bold, bool italic = false)
{
    return layoutFont(layoutSansSerif, points, bold, italic);
}

// Asks for the same family as arial, but adds a style hint that guides Qt's choice of a substitute
// when the family is missing.
QFont sansSerif(double points, bool bold)
{
    QFont font = layoutFont(layoutSansSerif, points, bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// The TypeWriter hint steers a substitute towards a fixed-width face, which keeps the columns of
// the buffer page aligned.
QFont courierNew(double points)
{
    QFont font = layoutFont(QStringLiteral("Courier New"), points);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// Positions and sizes are in twips, 1440 to the inch, relative to the parent: a left of 360 is a
// quarter of an inch. The name matters beyond display, since Qt's connectSlotsByName matches
// object names with slots such as on_cmdLoad_clicked; a renamed control would lose a slot bound
// that way. The widget's own type is returned, so callers need no cast.
template<typename W>
W *place(W *widget, const char *name, int left, int top, int width, int height)
{
    return placed(widget, QLatin1String(name), twipsRect(left, top, width, height));
}

QLabel *label(QWidget *parent, const char *name, const QString &text, int left, int top,
              int width, int height)
{
    return place(new QLabel(text, parent), name, left, top, width, height);
}

// A label that keeps its place and takes the width and height of its text.
template<typename L>
L *sizedToText(L *label)
{
    // Replaces the width and height given at creation, so the 600 by 192 of Label13 does not last.
    // The size is measured with the current font, which must be set before this call; titleLabel
    // does so, and Label8 inherits the window's.
    label->adjustSize();
    return label;
}

// The title's labels and the version: coloured text without a background.
QLabel *titleLabel(QWidget *parent, const char *name, const QString &text, const QColor &colour,
                   const QFont &font, int left, int top, int width, int height)
{
    QLabel *title = label(parent, name, text, left, top, width, height);
    title->setFont(font);
    setColour(title, QPalette::WindowText, colour);
    return title;
}

QLabel *picture(QWidget *parent, const char *name, const QString &resource, int left, int top,
                int width, int height)
{
    QLabel *image = place(new QLabel(parent), name, left, top, width, height);
    // The pixmap is drawn at its own size, not scaled to the label. With the alignment to the top
    // left, a picture larger than the rectangle loses its right and bottom edges.
    image->setPixmap(QPixmap(resource));
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return image;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, int left, int top,
                    int width, int height)
{
    QPushButton *command = place(new QPushButton(caption, parent), name, left, top, width, height);
    command->setAutoDefault(false);
    return command;
}

QLineEdit *textBox(QWidget *parent, const char *name, const QString &text, int left, int top,
                   int width, int height)
{
    return place(new QLineEdit(text, parent), name, left, top, width, height);
}

// A box the program writes and the user only reads: light grey, no tab stop.
QLineEdit *readOnlyBox(QWidget *parent, const char *name, const QString &text, int left, int top,
                       int width, int height)
{
    QLineEdit *box = textBox(parent, name, text, left, top, width, height);
    box->setReadOnly(true);
    // A click still gives the focus, so the text can be selected and copied, or scrolled when it
    // is longer than the box.
    box->setFocusPolicy(Qt::ClickFocus);
    setInputColour(box, KelvraColour::lightGrey);
    return box;
}

QComboBox *dropDownList(QWidget *parent, const char *name, int left, int top, int width,
                        int height)
{
    QComboBox *list = place(new QComboBox(parent), name, left, top, width, height);
    setInputColour(list, KelvraColour::yellow);
    return list;
}

QGroupBox *frame(QWidget *parent, const char *name, const QString &caption,
                 const QColor &background, const QColor &text, int left, int top, int width,
                 int height)
{
    QGroupBox *box = place(new QGroupBox(caption, parent), name, left, top, width, height);
    setColour(box, QPalette::Window, background);
    setColour(box, QPalette::WindowText, text);
    // Needed for the background colour: without it a child widget does not fill itself with its
    // Window colour, and the parent's would show through.
    box->setAutoFillBackground(true);
    return box;
}

// A decorative rectangle: light grey outline, filled with the window's blue.
Shape *shape(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    Shape *rectangle = place(new Shape(parent), name, left, top, width, height);
    rectangle->setBackColor(KelvraColour::blue);
    rectangle->setBorder(KelvraColour::lightGrey, 1);
    return rectangle;
}

QCheckBox *securityBit(QWidget *parent, const char *name, const QString &caption, int left,
                       int top, int width, int height)
{
    QCheckBox *box = place(new QCheckBox(caption, parent), name, left, top, width, height);
    box->setFont(sansSerif(7.8, true));
    setColour(box, QPalette::WindowText, KelvraColour::white);
    return box;
}

void buildHeader(QWidget *window, FrmProgControls &c)
{
    c.imgVANT = picture(window, "imgVANT", QStringLiteral(":/kelvra/logo.png"), 300, 120, 1668, 720);
    // The two pictures share one area: imgLets runs from 228 to 2052 across and imgVANT from 300
    // to 1968. The banner therefore starts hidden, and only one of them should be visible at a
    // time.
    c.imgLets = picture(window, "imgLets", QStringLiteral(":/kelvra/banner.png"), 228, 240, 1824, 432);
    c.imgLets->hide();

    // The dark grey pair first, so that the white title lies over its shadow.
    const QFont title = arial(14.4, true, true);
    // The shadow lies 48 twips right of and below the white text: 2700 against 2652 across, 180
    // against 132 and 504 against 456 down. Move a title and its shadow together.
    c.Label12 = titleLabel(window, "Label12", QStringLiteral("In System"), KelvraColour::darkGrey,
                           title, 2700, 180, 1728, 372);
    c.Label11 = titleLabel(window, "Label11", QStringLiteral("Programmer"), KelvraColour::darkGrey,
                           title, 2700, 504, 1908, 372);
    c.Label5 = titleLabel(window, "Label5", QStringLiteral("In System"), KelvraColour::white, title,
                          2652, 132, 1728, 372);
    c.Label6 = titleLabel(window, "Label6", QStringLiteral("Programmer"), KelvraColour::white,
                          title, 2652, 456, 1908, 372);
    c.lblVer = titleLabel(window, "lblVer", QStringLiteral(" Ver 1.0"), KelvraColour::white,
                          arial(9, true), 3156, 768, 1272, 228);
    c.lblVer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void buildCommandColumn(QWidget *window, FrmProgControls &c)
{
    // The rectangle surrounds the seven buttons with 120 twips above and below and 132 at the
    // sides. The buttons are 372 high and start 420 apart, from 1200 to 3720, so the last ends at
    // 4092 and the rectangle at 4212. An eighth at 4140 would run past the edge, so the height has
    // to grow with the column.
    c.Shape1 = shape(window, "Shape1", 228, 1080, 1596, 3132);
    c.cmdLoad = button(window, "cmdLoad", QStringLiteral("&Load File"), 360, 1200, 1332, 372);
    c.cmdLoad->setToolTip(QStringLiteral("Loads an Intel HEX file into the buffer.\n"
                                         "Ctrl+click saves the Start..End range as an Intel HEX file."));
    c.cmdErase = button(window, "cmdErase", QStringLiteral("&Erase Blocks"), 360, 1620, 1332, 372);
    c.cmdErase->setEnabled(false);
    c.cmdBlank = button(window, "cmdBlank", QStringLiteral("&Blank Check"), 360, 2040, 1332, 372);
    c.cmdProg = button(window, "cmdProg", QStringLiteral("&Program Part"), 360, 2460, 1332, 372);
    c.cmdRead = button(window, "cmdRead", QStringLiteral("&Read Part"), 360, 2880, 1332, 372);
    c.cmdVerify = button(window, "cmdVerify", QStringLiteral("&Verify Part"), 360, 3300, 1332, 372);
    c.cmdFill = button(window, "cmdFill", QStringLiteral("&Fill Buffer"), 360, 3720, 1332, 372);
}

void buildMiscFrame(QWidget *window, FrmProgControls &c)
{
    c.Frame4 = frame(window, "Frame4", QStringLiteral("Misc"), KelvraColour::blue,
                     KelvraColour::white, 1920, 960, 1092, 3252);
    // The controls below are children of the frame, so their positions count from its corner, not
    // the window's. Label13 at 240, 240 thus appears at 2160, 1200 in the window.
    QWidget *f = c.Frame4;
    const QFont small = sansSerif(7.8, true);
    c.Label13 = sizedToText(titleLabel(f, "Label13", QStringLiteral("Vector:"), KelvraColour::white, small,
                                        240, 240, 600, 192));
    // This box and txtStByte hold the byte as text, and protectionSettings passes that text on as
    // it stands. FF is what a write would use if nothing has been typed or read since the start.
    c.txtVector = textBox(f, "txtVector", QStringLiteral("FF"), 240, 480, 552, 312);
    c.Label14 = sizedToText(titleLabel(f, "Label14", QStringLiteral("Status:"), KelvraColour::white, small,
                                        240, 840, 576, 192));
    c.txtStByte = textBox(f, "txtStByte", QStringLiteral("FF"), 240, 1080, 552, 312);
    c.Label15 = sizedToText(titleLabel(f, "Label15", QStringLiteral("Security:"), KelvraColour::white, small,
                                        180, 1500, 732, 192));
    c.chkBit1 = securityBit(f, "chkBit1", QStringLiteral("Bit &1"), 240, 1680, 732, 312);
    c.chkBit2 = securityBit(f, "chkBit2", QStringLiteral("Bit &2"), 240, 1920, 732, 252);
    c.chkBit3 = securityBit(f, "chkBit3", QStringLiteral("Bit &3"), 240, 2100, 732, 312);
    // The captions tell the two buttons apart better than their names: cmdSecBits writes and
    // cmdRdSec reads.
    c.cmdSecBits = button(f, "cmdSecBits", QStringLiteral("Write"), 96, 2460, 915, 330);
    c.cmdRdSec = button(f, "cmdRdSec", QStringLiteral("Read"), 96, 2796, 915, 330);
}

void buildParametersFrame(QWidget *window, FrmProgControls &c)
{
    c.Shape2 = shape(window, "Shape2", 3060, 1080, 2136, 3132);
    c.Frame2 = frame(window, "Frame2", QStringLiteral("Parameters"), KelvraColour::lightGrey,
                     Qt::black, 3156, 1200, 1956, 2892);
    QWidget *f = c.Frame2;
    c.Label9 = label(f, "Label9", QStringLiteral("Chip:"), 120, 300, 420, 240);
    // Created without entries; the list of chips has to be filled by the window.
    c.cmbChips = dropDownList(f, "cmbChips", 540, 300, 1272, 288);
    c.Label1 = label(f, "Label1", QStringLiteral("Port:"), 312, 828, 420, 240);
    c.cmbCommPort = dropDownList(f, "cmbCommPort", 720, 780, 1092, 288);
    // The number is stored as item data beside the caption, so a reader of the box can take 3 for
    // Com3 without parsing the text.
    for (int number = 1; number <= 4; ++number)
        c.cmbCommPort->addItem(QStringLiteral("Com%1").arg(number), number);
    // Qt selects the first entry as soon as one is added to an empty list. This undoes it, so that
    // Com1 does not look chosen before a port has been.
    c.cmbCommPort->setCurrentIndex(-1);
    c.Label4 = label(f, "Label4", QStringLiteral("Range"), 312, 1188, 552, 240);
    c.Label2 = label(f, "Label2", QStringLiteral("Start:"), 540, 1416, 420, 240);
    // The starting range 0000 to FFFF agrees with ChipEnd, which FrmProg initialises to 0xFFFF.
    // Change them together.
    c.txtStart = textBox(f, "txtStart", QStringLiteral("0000"), 996, 1368, 825, 300);
    c.cmdReset = button(f, "cmdReset", QStringLiteral("R"), 228, 1452, 240, 420);
    c.Label3 = label(f, "Label3", QStringLiteral("End:"), 588, 1632, 372, 240);
    c.txtEnd = textBox(f, "txtEnd", QStringLiteral("FFFF"), 996, 1632, 825, 300);
    c.Label8 = sizedToText(label(f, "Label8", QStringLiteral("Osc (MHz)"), 132, 1992, 744, 192));
    c.txtFreq = textBox(f, "txtFreq", QString(), 996, 1956, 825, 300);
    setInputColour(c.txtFreq, KelvraColour::yellow);
    c.Label7 = label(f, "Label7", QStringLiteral("Loaded File:"), 96, 2268, 960, 192);
    c.txtFile = readOnlyBox(f, "txtFile", QString(), 96, 2496, 1725, 300);
}

void buildStatusFrame(QWidget *window, FrmProgControls &c)
{
    c.Frame3 = frame(window, "Frame3", QStringLiteral("Status Display"), KelvraColour::lightGrey,
                     Qt::black, 225, 4365, 4965, 645);
    // The text fits the state built here, in which cmbChips is still empty.
    c.txtStatus = readOnlyBox(c.Frame3, "txtStatus", QStringLiteral("Ready (Chip Not Selected)"),
                              90, 225, 4785, 330);
}

void buildBottomRow(QWidget *window, FrmProgControls &c)
{
    c.cmdAbout = button(window, "cmdAbout", QStringLiteral("&About"), 450, 5175, 1095, 375);
    c.cmdClose = button(window, "cmdClose", QStringLiteral("&Close"), 2025, 5175, 1320, 375);
    // Reached by Tab, but a click leaves the focus where it is: leaving a box
    // for Close would run the box's check, and a refusal would keep the
    // program from ending.
    c.cmdClose->setFocusPolicy(Qt::TabFocus);
    c.cmdPinouts = button(window, "cmdPinouts", QStringLiteral("Pinou&ts"), 3780, 5175, 1095, 375);
    // Stays in the tab order although disabled; Qt passes over a disabled control when Tab is
    // pressed.
    c.cmdPinouts->setEnabled(false);
    c.Label10 = titleLabel(window, "Label10", QStringLiteral("Kelvra"), KelvraColour::yellow,
                           arial(9, true), 48, 5628, 648, 216);
}

void buildBufferFrame(QWidget *window, FrmProgControls &c)
{
    c.frmBuffer = frame(window, "frmBuffer", QStringLiteral("Data Buffer"), KelvraColour::lightGrey,
                        Qt::black, 5265, 225, 3924, 5460);
    QWidget *f = c.frmBuffer;

    // Moved only by the scroll bar: disabled, so it never takes the focus, but
    // with its text in black so the page stays readable.
    c.txtBuffer = place(new QPlainTextEdit(f), "txtBuffer", 120, 240, 3435, 4740);
    c.txtBuffer->setFont(courierNew(8.4));
    c.txtBuffer->setReadOnly(true);
    c.txtBuffer->setLineWrapMode(QPlainTextEdit::NoWrap);
    c.txtBuffer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c.txtBuffer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c.txtBuffer->setEnabled(false);
    c.txtBuffer->setFocusPolicy(Qt::NoFocus);
    // Starts from the box's present palette and changes only the Disabled group, the one in use
    // after setEnabled(false).
    QPalette page = c.txtBuffer->palette();
    page.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    page.setColor(QPalette::Disabled, QPalette::Base, KelvraColour::white);
    c.txtBuffer->setPalette(page);

    c.VScroll1 = place(new QScrollBar(Qt::Vertical, f), "VScroll1", 3552, 240, 240, 4740);
    // The bar clamps to this range: an arrow step moves the value by 8, so from 8184 the next step
    // ends at 8191, not 8192. A click beside the scroll box moves it by 100.
    c.VScroll1->setRange(0, 8191);
    c.VScroll1->setSingleStep(8);
    c.VScroll1->setPageStep(100);
    // The page itself takes no focus, so the bar has to, by Tab or by click, for the keyboard to
    // scroll the buffer.
    c.VScroll1->setFocusPolicy(Qt::StrongFocus);
    // The page follows the scroll box when it is released, not while it moves.
    c.VScroll1->setTracking(false);

    // Lies over the page, inside the area of txtBuffer, and is visible above it because it is
    // created later. It starts hidden and takes no focus, so showing it does not disturb the
    // scrolling.
    c.txtAddr = textBox(f, "txtAddr", QString(), 2700, 2520, 780, 300);
    c.txtAddr->setReadOnly(true);
    c.txtAddr->setFocusPolicy(Qt::NoFocus);
    setInputColour(c.txtAddr, KelvraColour::yellow);
    c.txtAddr->hide();

    c.cmdHexAscii = button(f, "cmdHexAscii", QStringLiteral("&Show ASCII"), 1176, 5040, 1635, 330);
}

void setTabOrder(const FrmProgControls &c)
{
    // Creation order differs from the wanted one; the chip list, for example, comes first here but
    // is built after the command column. A new control that Tab should reach at a set place
    // belongs in this list.
    const QList<QWidget *> order = {
        c.cmbChips,  c.cmbCommPort, c.txtStart,  c.txtEnd,     c.cmdReset,  c.txtFreq,
        c.cmdLoad,   c.cmdErase,    c.cmdBlank,  c.cmdProg,    c.cmdRead,   c.cmdVerify,
        c.cmdFill,   c.txtVector,   c.txtStByte, c.chkBit1,    c.chkBit2,   c.chkBit3,
        c.cmdSecBits, c.cmdRdSec,   c.cmdAbout,  c.cmdClose,   c.cmdPinouts, c.cmdHexAscii,
        c.VScroll1};
    // Links neighbours in pairs, 24 calls for the 25 controls. The pairs must run from first to
    // last, because each call places its second control right after its first. The QWidget::
    // prefix is needed, as the plain name means this function.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

} // namespace

FrmProgControls buildFrmProgControls(QWidget *frmProg)
{
    // The empty braces set the pointers to null, so a control read before its builder has run is
    // null and not a stray address.
    FrmProgControls controls{};
    // Set before any control exists: the children inherit it, and sizedToText measures Label8 with
    // it.
    frmProg->setFont(sansSerif(8.25, false));
    buildHeader(frmProg, controls);
    buildCommandColumn(frmProg, controls);
    buildMiscFrame(frmProg, controls);
    buildParametersFrame(frmProg, controls);
    buildStatusFrame(frmProg, controls);
    buildBottomRow(frmProg, controls);
    buildBufferFrame(frmProg, controls);
    setTabOrder(controls);
    // The rectangles are drawn behind the controls they frame.
    controls.Shape1->lower();
    controls.Shape2->lower();
    return controls;
}

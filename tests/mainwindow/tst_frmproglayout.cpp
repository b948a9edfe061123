// The main window's controls as they are created: place, caption, colours,
// fonts, tab order and state.
#include "mainwindow/frmprogcontrols.h"
#include "mainwindow/inputcolour.h"
#include "widgets/windowgeometry.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

// Builds the controls once, on a plain window that is never shown, and compares them with tables
// of what they should be at creation. Every test finds its controls by object name, so a renamed
// control ends the run. The window is shared by all tests, which only read from it; a test that
// changed a control would disturb those after it. Places are given in twips relative to the parent
// and converted to pixels for the comparison.
class TestFrmProgLayout : public QObject
{
    Q_OBJECT

private:
    QWidget window;

    QWidget *control(const QString &name)
    {
        // Searches all levels below the window, so a control inside a frame is found by its name
        // alone. The names therefore have to be unique in the whole window.
        auto *found = window.findChild<QWidget *>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        // Never null, because qFatal ends the program; callers use the result without a check.
        return found;
    }

private Q_SLOTS:
    // Qt Test runs this once before the other tests, which all depend on the controls made here.
    void initTestCase()
    {
        // The rows in geometry_data give "frmProg" as the parent of the outer controls, and
        // geometry compares that with this object name.
        window.setObjectName(QStringLiteral("frmProg"));
        buildFrmProgControls(&window);
    }

    void geometry_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("visible");

        // The row name is the object name of the control, which geometry reads back as the data
        // tag. Two rows for one control would be hard to tell apart in a failure. Most controls
        // start enabled and visible, so only the exceptions spell out the last two arguments.
        auto row = [](const char *name, const char *parent, QRect twips, const char *text,
                      bool enabled = true, bool visible = true) {
            QTest::newRow(name) << QString::fromLatin1(parent) << twips
                                << QString::fromLatin1(text) << enabled << visible;
        };
        row("imgVANT", "frmProg", {300, 120, 1668, 720}, "");
        // Enabled but hidden: the two states are separate columns and are compared separately.
        row("imgLets", "frmProg", {228, 240, 1824, 432}, "", true, false);
        row("Label12", "frmProg", {2700, 180, 1728, 372}, "In System");
        row("Label11", "frmProg", {2700, 504, 1908, 372}, "Programmer");
        row("Label5", "frmProg", {2652, 132, 1728, 372}, "In System");
        row("Label6", "frmProg", {2652, 456, 1908, 372}, "Programmer");
        row("lblVer", "frmProg", {3156, 768, 1272, 228}, " Ver 1.0");
        row("Shape1", "frmProg", {228, 1080, 1596, 3132}, "");
        row("cmdLoad", "frmProg", {360, 1200, 1332, 372}, "&Load File");
        row("cmdErase", "frmProg", {360, 1620, 1332, 372}, "&Erase Blocks", false);
        row("cmdBlank", "frmProg", {360, 2040, 1332, 372}, "&Blank Check");
        row("cmdProg", "frmProg", {360, 2460, 1332, 372}, "&Program Part");
        row("cmdRead", "frmProg", {360, 2880, 1332, 372}, "&Read Part");
        row("cmdVerify", "frmProg", {360, 3300, 1332, 372}, "&Verify Part");
        row("cmdFill", "frmProg", {360, 3720, 1332, 372}, "&Fill Buffer");
        row("Frame4", "frmProg", {1920, 960, 1092, 3252}, "Misc");
        // Labels sized to their text: only the place is fixed (width and height 0).
        row("Label13", "Frame4", {240, 240, 0, 0}, "Vector:");
        row("txtVector", "Frame4", {240, 480, 552, 312}, "FF");
        row("Label14", "Frame4", {240, 840, 0, 0}, "Status:");
        row("txtStByte", "Frame4", {240, 1080, 552, 312}, "FF");
        row("Label15", "Frame4", {180, 1500, 0, 0}, "Security:");
        row("chkBit1", "Frame4", {240, 1680, 732, 312}, "Bit &1");
        row("chkBit2", "Frame4", {240, 1920, 732, 252}, "Bit &2");
        row("chkBit3", "Frame4", {240, 2100, 732, 312}, "Bit &3");
        row("cmdSecBits", "Frame4", {96, 2460, 915, 330}, "Write");
        row("cmdRdSec", "Frame4", {96, 2796, 915, 330}, "Read");
        row("Shape2", "frmProg", {3060, 1080, 2136, 3132}, "");
        row("Frame2", "frmProg", {3156, 1200, 1956, 2892}, "Parameters");
        row("Label9", "Frame2", {120, 300, 420, 240}, "Chip:");
        // The text column stays empty for combo boxes, the scroll bar and the buffer, since
        // geometry reads a caption from labels, buttons, line edits and group boxes only.
        row("cmbChips", "Frame2", {540, 300, 1272, 288}, "");
        row("Label1", "Frame2", {312, 828, 420, 240}, "Port:");
        row("cmbCommPort", "Frame2", {720, 780, 1092, 288}, "");
        row("Label4", "Frame2", {312, 1188, 552, 240}, "Range");
        row("Label2", "Frame2", {540, 1416, 420, 240}, "Start:");
        row("txtStart", "Frame2", {996, 1368, 825, 300}, "0000");
        row("cmdReset", "Frame2", {228, 1452, 240, 420}, "R");
        row("Label3", "Frame2", {588, 1632, 372, 240}, "End:");
        row("txtEnd", "Frame2", {996, 1632, 825, 300}, "FFFF");
        row("Label8", "Frame2", {132, 1992, 0, 0}, "Osc (MHz)");
        row("txtFreq", "Frame2", {996, 1956, 825, 300}, "");
        row("Label7", "Frame2", {96, 2268, 960, 192}, "Loaded File:");
        row("txtFile", "Frame2", {96, 2496, 1725, 300}, "");
        row("Frame3", "frmProg", {225, 4365, 4965, 645}, "Status Display");
        row("txtStatus", "Frame3", {90, 225, 4785, 330}, "Ready (Chip Not Selected)");
        row("cmdAbout", "frmProg", {450, 5175, 1095, 375}, "&About");
        row("cmdClose", "frmProg", {2025, 5175, 1320, 375}, "&Close");
        row("cmdPinouts", "frmProg", {3780, 5175, 1095, 375}, "Pinou&ts", false);
        row("Label10", "frmProg", {48, 5628, 648, 216}, "Kelvra");
        row("frmBuffer", "frmProg", {5265, 225, 3924, 5460}, "Data Buffer");
        row("txtBuffer", "frmBuffer", {120, 240, 3435, 4740}, "", false);
        row("VScroll1", "frmBuffer", {3552, 240, 240, 4740}, "");
        // Lies inside the area of txtBuffer, 2700 to 3480 across and 2520 to 2820 down, and is
        // created hidden.
        row("txtAddr", "frmBuffer", {2700, 2520, 780, 300}, "", true, false);
        row("cmdHexAscii", "frmBuffer", {1176, 5040, 1635, 330}, "&Show ASCII");
    }

    void geometry()
    {
        QFETCH(QString, parent);
        QFETCH(QRect, twips);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QFETCH(bool, visible);

        QWidget *widget = control(QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        // The expected pixels come from twipsRect, so this test checks the numbers used for each
        // control and takes the conversion itself as given.
        const QRect expected = twipsRect(twips.x(), twips.y(), twips.width(), twips.height());
        QCOMPARE(widget->pos(), expected.topLeft());
        // A width of 0 marks a label sized to its text. Its size depends on the font, so it only
        // has to be more than empty.
        if (twips.width() > 0)
            QCOMPARE(widget->size(), expected.size());
        else
            QVERIFY(!widget->size().isEmpty());

        // Stays empty for a control of any other kind, which then matches the "" in its row.
        QString shown;
        if (auto *label = qobject_cast<QLabel *>(widget))
            shown = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            shown = button->text();
        else if (auto *box = qobject_cast<QLineEdit *>(widget))
            shown = box->text();
        else if (auto *frame = qobject_cast<QGroupBox *>(widget))
            shown = frame->title();
        // Captions are compared with their ampersands, so a changed or lost shortcut key fails
        // too: "&Load File" is not "Load File".
        QCOMPARE(shown, text);
        QCOMPARE(widget->isEnabled(), enabled);
        // isVisible would be false for every control, as the window is not shown. isVisibleTo
        // tells whether the control would appear together with the window.
        QCOMPARE(widget->isVisibleTo(&window), visible);
    }

    void tabOrderFollowsTheTabIndexes()
    {
        // The order differs from that of the rows above: txtEnd comes before cmdReset, and the
        // controls of Frame2 come before the buttons on the left.
        const QStringList expected = {
            "cmbChips",  "cmbCommPort", "txtStart",   "txtEnd",    "cmdReset",   "txtFreq",
            "cmdLoad",   "cmdErase",    "cmdBlank",   "cmdProg",   "cmdRead",    "cmdVerify",
            "cmdFill",   "txtVector",   "txtStByte",  "chkBit1",   "chkBit2",    "chkBit3",
            "cmdSecBits", "cmdRdSec",   "cmdAbout",   "cmdClose",  "cmdPinouts", "cmdHexAscii",
            "VScroll1"};
        QStringList chain;
        QWidget *widget = control(QStringLiteral("cmbChips"));
        // The focus chain is a ring, so the walk starts at cmbChips and ends on coming back to it.
        // The test has to stand at the end, because the starting widget already meets the end
        // condition.
        do {
            // Labels and frames are in the ring as well and are left out by their focus policy.
            // The enabled state plays no part: cmdErase and cmdPinouts start disabled and still
            // belong in the list.
            if (widget->focusPolicy() & Qt::TabFocus)
                chain.append(widget->objectName());
            widget = widget->nextInFocusChain();
        } while (widget != control(QStringLiteral("cmbChips")));
        QCOMPARE(chain, expected);
    }

    void portBoxListsFourPortsWithTheirNumbers()
    {
        auto *ports = window.findChild<QComboBox *>(QStringLiteral("cmbCommPort"));
        QCOMPARE(ports->count(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(ports->itemText(i), QStringLiteral("Com%1").arg(i + 1));
            // The port number travels as item data and is one more than the index: index 0 shows
            // "Com1" and holds 1.
            QCOMPARE(ports->itemData(i).toInt(), i + 1);
        }
        // No port is chosen at the start, although the list is filled.
        QCOMPARE(ports->currentIndex(), -1);
    }

    void coloursAndFonts()
    {
        const QColor darkGrey(64, 64, 64);
        // Reads the WindowText role, which serves labels, group box titles and check boxes alike;
        // the backgrounds of the frames are read from the Window role instead.
        auto textColour = [this](const char *name) {
            return control(QLatin1String(name))->palette().color(QPalette::WindowText);
        };
        // The dark grey title lies 48 twips right of and below the white one, behind it.
        QCOMPARE(textColour("Label12"), darkGrey);
        QCOMPARE(textColour("Label5"), QColor(Qt::white));
        // In the table the two labels are at 2700, 180 and 2652, 132, which makes 48 twips in both
        // directions.
        QCOMPARE(control("Label12")->pos() - control("Label5")->pos(),
                 QPoint(twipsToPixels(48), twipsToPixels(48)));
        // Qt keeps child widgets in stacking order with the lowest first, so a smaller index means
        // further behind. Only direct children are listed, because the order counts among
        // siblings.
        const QWidgetList stack = window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        QVERIFY(stack.indexOf(control("Label12")) < stack.indexOf(control("Label5")));
        QVERIFY(control("Label5")->font().bold() && control("Label5")->font().italic());
        QCOMPARE(textColour("Label10"), QColor(Qt::yellow));

        QCOMPARE(control("Frame4")->palette().color(QPalette::Window), QColor(Qt::blue));
        QCOMPARE(textColour("Frame4"), QColor(Qt::white));
        QCOMPARE(control("Frame2")->palette().color(QPalette::Window), QColor(192, 192, 192));
        QCOMPARE(textColour("chkBit1"), QColor(Qt::white));

        QCOMPARE(inputColour(control("cmbChips")), QColor(Qt::yellow));
        QCOMPARE(inputColour(control("cmbCommPort")), QColor(Qt::yellow));
        QCOMPARE(inputColour(control("txtFreq")), QColor(Qt::yellow));
        QCOMPARE(inputColour(control("txtAddr")), QColor(Qt::yellow));
        // The two grey boxes are the ones checked as read-only below; yellow marks the others.
        QCOMPARE(inputColour(control("txtFile")), QColor(192, 192, 192));
        QCOMPARE(inputColour(control("txtStatus")), QColor(192, 192, 192));

        // The font's own flag tells only what was asked for, while QFontInfo tells what the system
        // supplied. Either is enough, since a family can be monospaced without the flag being set.
        QVERIFY(control("txtBuffer")->font().fixedPitch()
                || QFontInfo(control("txtBuffer")->font()).fixedPitch());
        QVERIFY(qobject_cast<QLineEdit *>(control("txtStatus"))->isReadOnly());
        QVERIFY(qobject_cast<QLineEdit *>(control("txtFile"))->isReadOnly());
    }

    void scrollBarStartsWithItsCreatedSettings()
    {
        auto *scroll = window.findChild<QScrollBar *>(QStringLiteral("VScroll1"));
        QCOMPARE(scroll->minimum(), 0);
        // Both ends count, so the bar has 8192 positions; an arrow moves it by 8 and a click
        // beside the handle by 100.
        QCOMPARE(scroll->maximum(), 8191);
        QCOMPARE(scroll->singleStep(), 8);
        QCOMPARE(scroll->pageStep(), 100);
    }
};

// The macro creates the QApplication before the test object, whose window member could not be
// constructed without one.
QTEST_MAIN(TestFrmProgLayout)
#include "tst_frmproglayout.moc"

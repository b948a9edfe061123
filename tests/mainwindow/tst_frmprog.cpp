// The main window's behaviour: start-up, part selection, command enabling,
// the entry boxes, the port box and the header pictures.
#include "frmprogfixture.h"
#include "modalanswer.h"

#include "mainwindow/ctrltracker.h"
#include "mainwindow/inputcolour.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>

#include <pty.h>
#include <unistd.h>

namespace {

// Drives the main window through widgets found by object name and compares their texts, enabled
// states and colours. Each test builds its own FrmProgFixture, with a fresh settings file, so no
// state passes from one test to the next. Where an action opens a modal box, a ModalAnswer has to
// exist beforehand: the action returns only once the box is closed, and the answer comes from a
// timer inside the box's event loop. The two name lists split the controls by what DisableCmds
// does: it turns off those in commandNames and leaves those in partInputNames alone.
const QStringList commandNames = {"cmdBlank", "cmdFill",  "cmdLoad",    "cmdProg",
                                  "cmdErase", "cmdRdSec", "cmdRead",    "cmdReset",
                                  "cmdSecBits", "cmdVerify", "cmbCommPort", "cmbChips"};
// Disabled until a part is selected. cmdPinouts is in neither list because it stays disabled even
// after that.
const QStringList partInputNames = {"txtVector", "txtStByte", "chkBit1", "chkBit2",
                                    "chkBit3",   "txtStart",  "txtEnd",  "txtFreq"};

// One end of a fresh pseudo-terminal, for a port that opens.
struct Pty
{
    // If openpty fails, path stays empty, which is what a test has to check before it uses the
    // port.
    Pty()
    {
        char name[256];
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0)
            path = QString::fromLocal8Bit(name);
    }
    // The terminal's path goes away with its master end, so a Pty is declared before the fixture
    // that uses it: destruction runs in reverse, and the window is gone first.
    ~Pty()
    {
        ::close(master);
        ::close(slave);
    }
    int master = -1;
    int slave = -1;
    QString path;
};

} // namespace

// Has no data members, so a single slot can be run by name and gives the same result as in a full
// run.
class TestFrmProg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startUpLeavesOnlyThePartAndPortBoxesToChoose()
    {
        FrmProgFixture f;
        QCOMPARE(f.window->windowTitle(), QStringLiteral("VANTREL ISP"));
        QCOMPARE(f.window->size(), QSize(779, 489));
        QCOMPARE(f.control<QLabel>("lblVer")->text(), QStringLiteral("Ver 2.10"));
        QCOMPARE(f.status(), QStringLiteral("Ready (Chip Not Selected)"));

        auto *parts = f.control<QComboBox>("cmbChips");
        QCOMPARE(parts->count(), 7);
        QCOMPARE(parts->itemText(0), QStringLiteral("KX8-A"));
        QCOMPARE(parts->currentIndex(), -1);
        // QApplication::focusWidget() is null while no window is active, so this relies on the
        // fixture having waited for activation.
        QCOMPARE(QApplication::focusWidget(), parts);

        // Both boxes that respond are in commandNames, so every name in partInputNames is expected
        // to be disabled here.
        for (const QString &name : commandNames + partInputNames) {
            const bool responds = name == QLatin1String("cmbChips") || name == QLatin1String("cmbCommPort");
            QVERIFY2(f.control(qPrintable(name))->isEnabled() == responds, qPrintable(name));
        }
        for (const char *name : {"cmdAbout", "cmdClose", "cmdHexAscii", "VScroll1"})
            QVERIFY2(f.control(name)->isEnabled(), name);
        QVERIFY(!f.control("cmdPinouts")->isEnabled());
    }

    void partSelection_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("status");
        // End is the last address, size minus one: 16K is 16384 bytes, 4000 in hex, so the box
        // shows 3FFF.
        QTest::newRow("16K") << "KX16-A" << "3FFF" << "Data Buffer (16K)" << "KX16-A 16K Flash Micro";
        QTest::newRow("64K") << "KX64-A" << "FFFF" << "Data Buffer (64K)" << "KX64-A 64K Flash Micro";
        QTest::newRow("8K") << "KX8-B" << "1FFF" << "Data Buffer (8K)" << "KX8-B 8K Flash Micro";
    }

    void partSelection()
    {
        QFETCH(QString, part);
        QFETCH(QString, end);
        QFETCH(QString, caption);
        QFETCH(QString, status);

        FrmProgFixture f;
        // A start other than zero is put in first, so that the 0000 found afterwards can only come
        // from the selection.
        f.control<QLineEdit>("txtStart")->setText(QStringLiteral("0100"));
        f.selectPart(part);
        QCOMPARE(f.control<QLineEdit>("txtStart")->text(), QStringLiteral("0000"));
        QCOMPARE(f.control<QLineEdit>("txtEnd")->text(), end);
        QCOMPARE(f.control<QGroupBox>("frmBuffer")->title(), caption);
        QCOMPARE(f.status(), status);
        QCOMPARE(inputColour(f.control("cmbChips")), QColor(Qt::white));
        for (const QString &name : commandNames + partInputNames)
            QVERIFY2(f.control(qPrintable(name))->isEnabled(), qPrintable(name));
        QVERIFY(!f.control("cmdPinouts")->isEnabled());
    }

    void commandEnablingLeavesTheOtherControlsAlone()
    {
        FrmProgFixture f;
        // Without a part the entry boxes would be disabled already, and the second loop below
        // could not tell that DisableCmds leaves them alone.
        f.selectPart(QStringLiteral("KX8-A"));
        f.window->DisableCmds();
        for (const QString &name : commandNames)
            QVERIFY2(!f.control(qPrintable(name))->isEnabled(), qPrintable(name));
        for (const QString &name : partInputNames + QStringList{"cmdAbout", "cmdClose", "cmdHexAscii", "VScroll1"})
            QVERIFY2(f.control(qPrintable(name))->isEnabled(), qPrintable(name));
        f.window->EnableCmds();
        for (const QString &name : commandNames)
            QVERIFY2(f.control(qPrintable(name))->isEnabled(), qPrintable(name));
    }

    void focusSelectsTheWholeBox()
    {
        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX8-A"));
        auto *start = f.control<QLineEdit>("txtStart");
        start->setFocus(Qt::TabFocusReason);
        // Polls, so the selection may also be made a little after the focus has arrived.
        QTRY_COMPARE(start->selectedText(), QStringLiteral("0000"));
        // Typed text replaces a selection. Had nothing been selected, digits of the old 0000 would
        // remain beside the 01.
        QTest::keyClicks(start, QStringLiteral("01"));
        QCOMPARE(start->text(), QStringLiteral("01"));
    }

    void oscillatorBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pressEnter");
        QTest::addColumn<QString>("left");   // the box text afterwards
        QTest::addColumn<QString>("refusal"); // the "Error" box text, empty when accepted
        const QString outOfRange = QStringLiteral("Fosc Frequency is Out of Range. Must be between 1 MHz and 40 Mhz.");
        // The unit typed after the number is dropped from the box on acceptance.
        QTest::newRow("enter accepts") << "11.0592MHz" << true << "11.0592" << "";
        // The upper limit itself is accepted, 40.1 is not. This row commits by leaving the box,
        // the one above by Enter.
        QTest::newRow("leaving accepts the maximum") << "40" << false << "40" << "";
        QTest::newRow("just above the maximum") << "40.1" << true << "" << outOfRange;
        QTest::newRow("below one") << "0.5" << false << "" << outOfRange;
    }

    void oscillatorBox()
    {
        QFETCH(QString, typed);
        QFETCH(bool, pressEnter);
        QFETCH(QString, left);
        QFETCH(QString, refusal);

        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX16-A"));
        auto *freq = f.control<QLineEdit>("txtFreq");
        freq->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(freq, typed);
        // Yellow marks an entry that is typed but not yet accepted. It turns white on acceptance
        // and stays yellow after a refusal.
        QCOMPARE(inputColour(freq), QColor(Qt::yellow));

        // In the accepted rows no box appears, seen stays false and the timer ends with this
        // object.
        ModalAnswer box(QMessageBox::Ok);
        if (pressEnter)
            QTest::keyClick(freq, Qt::Key_Return);
        else
            f.control("txtStart")->setFocus(Qt::TabFocusReason);
        QCOMPARE(freq->text(), left);
        QCOMPARE(box.seen, !refusal.isEmpty());
        if (box.seen) {
            QCOMPARE(box.title, QStringLiteral("Error"));
            QCOMPARE(box.text, refusal);
            QCOMPARE(box.icon, QMessageBox::Warning);
            QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            // Asks the window, not the application: once the message box has closed, the offscreen
            // platform has no active window. In the row that leaves the box, focus must have come
            // back from txtStart.
            QCOMPARE(f.window->focusWidget(), freq);
            QCOMPARE(inputColour(freq), QColor(Qt::yellow));
        } else {
            QCOMPARE(inputColour(freq), QColor(Qt::white));
        }
    }

    void portBox()
    {
        Pty pty;
        QVERIFY(!pty.path.isEmpty());
        // The keys are port numbers and the rows count from zero, so Com1 is row 0 and Com2 is row
        // 1.
        FrmProgFixture f({{1, QStringLiteral("/dev/kelvra-no-such-port")}, {2, pty.path}});
        auto *ports = f.control<QComboBox>("cmbCommPort");
        QCOMPARE(ports->itemData(0, Qt::ToolTipRole).toString(),
                 QStringLiteral("/dev/kelvra-no-such-port (not present)"));
        QCOMPARE(ports->itemData(1, Qt::ToolTipRole).toString(), pty.path + QStringLiteral(" (present)"));
        QVERIFY(ports->toolTip().contains(QStringLiteral("Com2 = ") + pty.path + QStringLiteral(" (present)")));

        {
            ModalAnswer box(QMessageBox::Ok);
            ports->setCurrentIndex(0);
            // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so
            // the test emits it itself.
            Q_EMIT ports->activated(0);
            QVERIFY(box.seen);
            QCOMPARE(box.title, QStringLiteral("Comm Port Error"));
            QVERIFY2(box.text.startsWith(QStringLiteral("Error Setting Comm Port:\r")), qPrintable(box.text));
            // The fixed heading with its \r is 25 characters long, so anything longer means that a
            // reason follows it.
            QVERIFY(box.text.size() > 25);
            QCOMPARE(box.icon, QMessageBox::Warning);
            QCOMPARE(inputColour(ports), QColor(Qt::red));
            // A port that fails to open leaves the status line as it was.
            QCOMPARE(f.status(), QStringLiteral("Ready (Chip Not Selected)"));
        }
        ports->setCurrentIndex(1);
        Q_EMIT ports->activated(1);
        QCOMPARE(inputColour(ports), QColor(Qt::white));
        QCOMPARE(f.status(), QStringLiteral("Comm Port Opened"));
        QVERIFY(f.window->link().port().isOpen());
    }

    void portsFollowTheSettingsStore()
    {
        FrmProgFixture f;
        auto *ports = f.control<QComboBox>("cmbCommPort");
        // No ports are passed in, so the paths come from the settings. The comparison stops at the
        // bracket because whether the device is present depends on the machine.
        QVERIFY(ports->itemData(0, Qt::ToolTipRole).toString().startsWith(QStringLiteral("/dev/ttyS0 (")));
        QVERIFY(ports->itemData(3, Qt::ToolTipRole).toString().startsWith(QStringLiteral("/dev/ttyACM0 (")));
        // The test wrote nothing to this store, yet it yields a path for Com3 once the window has
        // started.
        QCOMPARE(f.settings.read(QStringLiteral("Kelvra"), QStringLiteral("Ports"), QStringLiteral("Com3")),
                 QStringLiteral("/dev/ttyUSB0"));
    }

    // An adapter plugged in after the start shows as present the next time
    // the tooltip shows.
    void portTooltipTellsWhatIsThereNow()
    {
        QTemporaryDir dir;
        // Only a path so far: the file does not exist until the test creates it below.
        const QString adapter = dir.filePath(QStringLiteral("ttyUSB9"));
        FrmProgFixture f({{3, adapter}});
        auto *ports = f.control<QComboBox>("cmbCommPort");
        // Com3 is row 2 even though it is the only port given.
        QCOMPARE(ports->itemData(2, Qt::ToolTipRole).toString(), adapter + QStringLiteral(" (not present)"));

        // The temporary QFile closes at once but leaves an empty file behind. An ordinary file is
        // enough here, as the tooltip tells whether the path exists, not whether it opens as a
        // port.
        QVERIFY(QFile(adapter).open(QIODevice::WriteOnly));
        QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), ports->mapToGlobal(QPoint(2, 2)));
        // sendEvent delivers before it returns, so the new texts can be compared without waiting.
        QCoreApplication::sendEvent(ports, &hover);
        QCOMPARE(ports->itemData(2, Qt::ToolTipRole).toString(), adapter + QStringLiteral(" (present)"));
        QVERIFY(ports->toolTip().contains(QStringLiteral("Com3 = ") + adapter + QStringLiteral(" (present)")));
    }

    void byteBoxesKeepTwoHexDigits()
    {
        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX8-A"));
        auto *vector = f.control<QLineEdit>("txtVector");
        vector->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(vector, QStringLiteral("a"));
        // Leaving the box completes the entry: the single a is padded and put in upper case,
        // giving 0A.
        f.control("txtStByte")->setFocus(Qt::TabFocusReason);
        QCOMPARE(vector->text(), QStringLiteral("0A"));
    }

    void securityBoxesDescribeTheBits()
    {
        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX8-A"));
        // Bit 2 changes only the middle phrase, and the second click brings the first text back.
        // The double space after the first comma is part of the expected text.
        QTest::mouseClick(f.control("chkBit2"), Qt::LeftButton);
        QCOMPARE(f.status(), QStringLiteral("Allow Part Programming,  No Part Read, Allow MOVX"));
        QTest::mouseClick(f.control("chkBit2"), Qt::LeftButton);
        QCOMPARE(f.status(), QStringLiteral("Allow Part Programming,  Allow Part Read, Allow MOVX"));
    }

    void logoAndBannerTakeTurns()
    {
        FrmProgFixture f;
        QWidget *logo = f.control("imgVANT");
        QWidget *banner = f.control("imgLets");
        // A single click leaves the logo in place and only a double click swaps it for the banner,
        // while one click on the banner swaps back.
        QTest::mouseClick(logo, Qt::LeftButton);
        QVERIFY(logo->isVisible());
        QTest::mouseDClick(logo, Qt::LeftButton);
        QVERIFY(!logo->isVisible());
        QVERIFY(banner->isVisible());
        QTest::mouseClick(banner, Qt::LeftButton);
        QVERIFY(logo->isVisible());
        QVERIFY(!banner->isVisible());
    }

    void ctrlIsTrackedFromKeysAndClicks()
    {
        FrmProgFixture f;
        // Is handed no widget, yet follows events sent to cmdAbout and imgVANT alike. It has to
        // exist before the first key press to see it.
        CtrlTracker ctrl;
        QWidget *target = f.control("cmdAbout");
        QTest::keyPress(target, Qt::Key_Control);
        QVERIFY(ctrl.CtrlDown());
        QTest::keyPress(target, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(ctrl.CtrlDown());
        // The platform reports Ctrl in the state of its own release.
        QTest::keyRelease(target, Qt::Key_Control, Qt::ControlModifier);
        // The release event still carries ControlModifier, so the tracker has to go by the key
        // released, not by the modifier state.
        QVERIFY(!ctrl.CtrlDown());
        // No Ctrl key event comes before this click: its modifier state alone sets the flag, and
        // the plain click after it clears it.
        QTest::mousePress(f.control("imgVANT"), Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(ctrl.CtrlDown());
        QTest::mousePress(f.control("imgVANT"), Qt::LeftButton);
        QVERIFY(!ctrl.CtrlDown());
    }
};

QTEST_MAIN(TestFrmProg)
#include "tst_frmprog.moc"

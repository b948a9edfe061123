// The main window's device commands against the simulated part on a real pty:
// the buttons run the operations, the window shows what they report, and the
// window stays usable (and can be closed) while an operation waits.
#include "frmprogfixture.h"
#include "modalanswer.h"

#include "mainwindow/inputcolour.h"
#include "sim/ser2netprocess.h"
#include "sim/simulator.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolTip>

#include <memory>

namespace {

// As 7 is odd, 256 bytes in a row are all different, so data moved by less than 256 bytes is
// noticed. It begins 03 0A 11, and byte 123h is 291 * 7 + 3 = 7F8h, cut to F8h.
QByteArray pattern(int size)
{
    QByteArray bytes(size, 0);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) & 0xFF);
    return bytes;
}

// How Com1 reaches the simulated part: its pty, or an RFC 2217 port of a
// ser2net that serves the pty.
enum class Reach { Pty, Ser2Net };

// Gives null for the plain pty, and the callers take that as the sign to use the simulator's own
// port name. A server that does not start ends the run, since QVERIFY can't be used in a function
// that returns a value.
std::unique_ptr<Ser2NetProcess> serverFor(const Simulator &simulator, Reach reach)
{
    if (reach == Reach::Pty)
        return nullptr;
    auto server = std::make_unique<Ser2NetProcess>(QList<Ser2NetConnection>{{simulator.portName(), true}});
    if (!server->start())
        qFatal("ser2net did not start");
    return server;
}

// The window connected to a simulated part: part chosen, Com1 opened, 11.0592 MHz.
struct ConnectedWindow
{
    // The members are initialised in the order of their declaration: the server needs the
    // simulator's port name, and the window needs the address of one of the two.
    explicit ConnectedWindow(const QString &part, const SimulatorOptions &options, Reach reach = Reach::Pty)
        : simulator(options), server(serverFor(simulator, reach)),
          f({{1, server ? server->url(0) : simulator.portName()}})
    {
        f.selectPart(part);
        auto *ports = f.control<QComboBox>("cmbCommPort");
        ports->setCurrentIndex(0);
        // Setting the index from code does not emit activated, which Qt keeps for a user's choice,
        // so the signal is sent by hand to open the port.
        Q_EMIT ports->activated(0);
        auto *freq = f.control<QLineEdit>("txtFreq");
        freq->setFocus(Qt::TabFocusReason);
        // Return ends the entry of the frequency, which has to be known before the window talks to
        // the part.
        QTest::keyClicks(freq, QStringLiteral("11.0592"));
        QTest::keyClick(freq, Qt::Key_Return);
    }

    // The boxes are filled without being left, so their range checks do not run and the order of
    // the two does not matter.
    void setRange(const char *start, const char *end)
    {
        f.control<QLineEdit>("txtStart")->setText(QLatin1String(start));
        f.control<QLineEdit>("txtEnd")->setText(QLatin1String(end));
    }

    // Returns when the operation is over, so a test can compare the status line right after it.
    // Timers set before the click still fire, from the event loop that runs during the operation.
    void click(const char *button, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(f.control(button), Qt::LeftButton, modifiers);
    }

    // Destruction goes the other way round: the window goes first, then the server, and the
    // simulated part last, so what is in use outlives its user.
    Simulator simulator;
    std::unique_ptr<Ser2NetProcess> server;
    FrmProgFixture f;
};

// Without pace the simulated part does not slow its answers, which suits the tests that look only
// at the outcome. With it an operation lasts long enough to do something meanwhile.
SimulatorOptions eightKilobytes(bool pace = false)
{
    SimulatorOptions options;
    options.flashSize = 8192;
    options.pace = pace;
    return options;
}

} // namespace

// The tests start their own simulated part, so flash, protection and faults do not carry over from
// one row to the next. What a command did is checked on both sides: by the window's texts and by
// the state of the simulated part.
class TestFrmProgDevice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Com1 named as a port on another machine works as a local one.
    void programReadAndVerifyThroughTheButtons_data()
    {
        // The enum travels through the table as an int and is cast back in the test.
        QTest::addColumn<int>("reach");
        QTest::newRow("pty") << int(Reach::Pty);
        QTest::newRow("through ser2net, RFC 2217") << int(Reach::Ser2Net);
    }
    void programReadAndVerifyThroughTheButtons()
    {
        QFETCH(int, reach);
        ConnectedWindow w(QStringLiteral("KX8-A"), eightKilobytes(), Reach(reach));
        // The text from opening the port is still there, so the entry of the frequency after it
        // has reported nothing.
        QCOMPARE(w.f.status(), QStringLiteral("Comm Port Opened"));
        const QString com1 = w.server ? w.server->url(0) + QStringLiteral(" (network port)")
                                      : w.simulator.portName() + QStringLiteral(" (present)");
        // Only the start is compared, as the tooltip may go on after the first port.
        QVERIFY(w.f.control<QComboBox>("cmbCommPort")->toolTip().startsWith(QStringLiteral("Com1 = ") + com1));
        // 400h bytes fit the range 0000 to 03FF set below, so the whole pattern is programmed and
        // nothing past it.
        const QByteArray bytes = pattern(0x400);
        for (int i = 0; i < bytes.size(); ++i)
            w.f.window->buffer()[i] = quint8(bytes[i]);
        w.setRange("0000", "03FF");

        w.click("cmdProg");
        QCOMPARE(w.f.status(), QStringLiteral("Flash Programming Successful."));
        // Read from the simulator directly, so that this does not depend on the window's own Read
        // or Verify.
        QCOMPARE(w.simulator.flash().left(0x400), bytes);
        // The 11.0592 MHz typed in reach the part as the whole number 11.
        QCOMPARE(w.simulator.fosc(), 11);

        w.click("cmdVerify");
        QCOMPARE(w.f.status(), QStringLiteral("Flash Verified OK."));

        // The buffer is changed and not the part, so the verify meets one difference, at 0123h:
        // 12h in the buffer against the pattern's F8h in the flash.
        w.f.window->buffer()[0x123] = 0x12;
        w.click("cmdVerify");
        const QString flash = QStringLiteral("%1").arg(quint8(bytes[0x123]), 2, 16, QLatin1Char('0'));
        QCOMPARE(w.f.status(), QStringLiteral("Failed at: 0123h   Buffer=12h   FLASH=%1h").arg(flash.toUpper()));

        // Read brings the part's bytes back and redraws the view.
        w.f.window->buffer()[0] = 0x00;
        // Two bytes of the buffer are wrong by now, at 0000h and 0123h, and the read has to put
        // both right. The first is also looked for in the view.
        w.click("cmdRead");
        QCOMPARE(w.f.status(), QStringLiteral("Flash Read OK."));
        QCOMPARE(w.f.window->buffer()[0x123], quint8(bytes[0x123]));
        QVERIFY(w.f.control<QPlainTextEdit>("txtBuffer")->toPlainText().startsWith(QStringLiteral("0000 03 0A 11 ")));
        // These were disabled during the operation and have to be back after it.
        for (const char *name : {"cmdProg", "cmdRead", "cmdLoad", "cmbChips"})
            QVERIFY2(w.f.control(name)->isEnabled(), name);
    }

    void blankCheck()
    {
        ConnectedWindow w(QStringLiteral("KX8-A"), eightKilobytes());
        w.setRange("0000", "1FFF");
        w.click("cmdBlank");
        // A new simulated part starts erased, so the full 8 KB are blank before the byte is set.
        QCOMPARE(w.f.status(), QStringLiteral("The Selected Range is Blank."));
        w.simulator.setFlash(0x1A00, QByteArray(1, '\x00'));
        w.click("cmdBlank");
        // One byte that is not FFh is enough, and its exact address is reported.
        QCOMPARE(w.f.status(), QStringLiteral("Part Not Erased at 1A00h"));
    }

    void partsAnswerShowsEscapedWithoutItsLineEnd()
    {
        ConnectedWindow w(QStringLiteral("KX8-A"), eightKilobytes());
        w.simulator.setFaults({QStringLiteral("bad-display-line")});
        w.setRange("0000", "03FF");
        w.click("cmdRead");
        // The 32 letters F are 16 erased bytes in hex. They follow the address and the question
        // mark with nothing after them, so the line end is gone.
        QCOMPARE(w.f.status(), "Error Reading Flash.0000?" + QString(32, QLatin1Char('F')));


        // A line end inside the text stays; only the one that ends it goes.
        w.simulator.setFaults({QStringLiteral("noise-at=1")});
        w.click("cmdRead");
        // The doubled backslashes are C++ spelling for single ones on the status line: an
        // unprintable byte appears there as \x and two hex digits, a line end inside the text as
        // \r\n.
        QCOMPARE(w.f.status(), QStringLiteral("Invalid Echo(1)->\\x1B[2J\\x07\\xFF#\\r\\n\\x1B[2J"));
    }

    // A part of another family has no block erase, until an operation's end
    // enables every command again.
    void eraseButtonFollowsTheFamily()
    {
        Simulator simulator(eightKilobytes());
        // The second argument fills the settings with a part list of its own, which has to be
        // there before the window reads it.
        FrmProgFixture f({{1, simulator.portName()}}, [](SettingsStore &store) {
            const QList<QPair<const char *, const char *>> part = {
                {"Number", "KX8-Z"}, {"Name", "8K Other Micro"}, {"Family", "F2"}, {"Size", "8192"},
                {"Dip", "False"},    {"PLCC", "True"},           {"QFP", "True"}, {"MaxFreq", "33"}};
            for (const auto &[key, value] : part)
                store.write(QStringLiteral("Kelvra"), QStringLiteral("Part 1"), QLatin1String(key),
                            QLatin1String(value));
            // A part numbered Empty ends the list, so the box offers one part.
            store.write(QStringLiteral("Kelvra"), QStringLiteral("Part 2"), QStringLiteral("Number"),
                        QStringLiteral("Empty"));
        });
        QCOMPARE(f.control<QComboBox>("cmbChips")->count(), 1);
        f.selectPart(QStringLiteral("KX8-Z"));
        QCOMPARE(f.status(), QStringLiteral("KX8-Z 8K Other Micro"));
        // Disabled by choosing the part, before a port is open.
        QVERIFY(!f.control("cmdErase")->isEnabled());
        Q_EMIT f.control<QComboBox>("cmbCommPort")->activated(0);
        auto *freq = f.control<QLineEdit>("txtFreq");
        freq->setText(QStringLiteral("33"));
        QTest::keyClick(freq, Qt::Key_Return);
        QTest::mouseClick(f.control("cmdBlank"), Qt::LeftButton);
        // The command has to run to its end here, because that end is what enables the erase
        // button again.
        QCOMPARE(f.status(), QStringLiteral("The Selected Range is Blank."));
        QVERIFY(f.control("cmdErase")->isEnabled());
    }

    void withoutOscillatorNothingIsSent()
    {
        Simulator simulator(eightKilobytes());
        FrmProgFixture f({{1, simulator.portName()}});
        f.selectPart(QStringLiteral("KX8-A"));
        auto *ports = f.control<QComboBox>("cmbCommPort");
        // The port is opened but no frequency is entered, so the oscillator is the only thing that
        // is missing.
        Q_EMIT ports->activated(0);
        QTest::mouseClick(f.control("cmdRead"), Qt::LeftButton);
        QCOMPARE(f.status(), QStringLiteral("ERROR: Osc is Not Set!"));
        // The window has to refuse before it sends: an error text alone would not show that the
        // part was left alone.
        QVERIFY(simulator.receivedCommands().isEmpty());
    }

    void miscFrameReadsAndWritesTheProtection()
    {
        ConnectedWindow w(QStringLiteral("KX8-A"), eightKilobytes());
        // In FDh the bit of value 2 is the only one that is clear, and chkBit1 is the only box
        // ticked for it: a cleared bit counts as programmed. The other two values are the status
        // byte and the boot vector.
        w.simulator.setProtection(0xFD, 0x5A, 0x0C);
        w.click("cmdRdSec");
        QCOMPARE(w.f.status(), QStringLiteral("Boot Vector Read OK."));
        QVERIFY(w.f.control<QCheckBox>("chkBit1")->isChecked());
        QVERIFY(!w.f.control<QCheckBox>("chkBit2")->isChecked());
        QVERIFY(!w.f.control<QCheckBox>("chkBit3")->isChecked());
        QCOMPARE(w.f.control<QLineEdit>("txtStByte")->text(), QStringLiteral("5A"));
        // The vector 0Ch is shown without its leading zero.
        QCOMPARE(w.f.control<QLineEdit>("txtVector")->text(), QStringLiteral("C"));

        w.f.control<QLineEdit>("txtStByte")->setText(QStringLiteral("A5"));
        // chkBit1 is still ticked from the read, so the write goes through the status byte, the
        // vector and security bit 1, and the status line ends with the text of the last.
        w.f.control<QLineEdit>("txtVector")->setText(QStringLiteral("FC"));
        ModalAnswer confirm(QMessageBox::Yes);
        w.click("cmdSecBits");
        QVERIFY(confirm.seen);
        QCOMPARE(confirm.title, QStringLiteral("Status Byte Change Confirmation"));
        QCOMPARE(confirm.text, QStringLiteral("The Status Byte will be ERASED and Programmed to A5h\r\nIs this Value Correct?"));
        QCOMPARE(confirm.icon, QMessageBox::NoIcon);
        QCOMPARE(confirm.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(w.f.status(), QStringLiteral("Security Bit 1 Programmed OK."));
        // The simulator's own values prove the write, not the text boxes that it was taken from.
        QCOMPARE(w.simulator.statusByte(), quint8(0xA5));
        QCOMPARE(w.simulator.bootVector(), quint8(0xFC));
        QCOMPARE(w.f.window->link().CommTimeOut, 1);
    }

    void ctrlReadShowsTheIdentification()
    {
        ConnectedWindow w(QStringLiteral("KX8-A"), eightKilobytes());
        // A value that the part does not hold: a plain read of the protection would replace it, so
        // finding 33 at the end shows that Ctrl led to the other command.
        w.f.control<QLineEdit>("txtStByte")->setText(QStringLiteral("33"));
        ModalAnswer info(QMessageBox::Ok);
        QTest::keyPress(w.f.window.get(), Qt::Key_Control);
        w.click("cmdRdSec", Qt::ControlModifier);
        QTest::keyRelease(w.f.window.get(), Qt::Key_Control, Qt::ControlModifier);
        QVERIFY(info.seen);
        QCOMPARE(info.title, QStringLiteral("Part Information"));
        QCOMPARE(info.text, QStringLiteral("Manufacturer ID: 15 (Vantrel)\nDevice ID1: C2\nDevice ID2: 08\n"));
        QCOMPARE(info.icon, QMessageBox::NoIcon);
        QCOMPARE(info.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(w.f.status(), QStringLiteral("Part Info Read OK."));
        QCOMPARE(w.f.control<QLineEdit>("txtStByte")->text(), QStringLiteral("33"));
    }

    // Disabling the focused button must not hand the focus to the boot vector
    // box, where a stray key would replace the vector and leaving the box
    // would run its check: the focus goes back to the button.
    void theFocusReturnsToTheButtonThatStartedTheOperation_data()
    {
        // The button's name is both the value and the name of the row, so a failure names the
        // button.
        QTest::addColumn<QString>("button");
        for (const char *button : {"cmdProg", "cmdRead", "cmdVerify", "cmdBlank", "cmdSecBits", "cmdRdSec"})
            QTest::newRow(button) << button;
    }

    void theFocusReturnsToTheButtonThatStartedTheOperation()
    {
        QFETCH(QString, button);
        ConnectedWindow w(QStringLiteral("KX8-A"), eightKilobytes());
        // The part holds the same vector as the box, so cmdRdSec writes C0 over C0 and any other
        // text at the end comes from the stray key.
        w.simulator.setProtection(0xFF, 0xFF, 0xC0);
        // 16 bytes are enough, as only the focus matters here.
        w.setRange("0000", "000F");
        auto *vector = w.f.control<QLineEdit>("txtVector");
        vector->setText(QStringLiteral("C0"));
        QStringList focused;
        // The list keeps each widget that gets the focus, so a short stay in the vector box is
        // noticed even if the focus moves on. now is null when no widget has the focus.
        QObject::connect(qApp, &QApplication::focusChanged, w.f.window.get(),
                         [&focused](QWidget *, QWidget *now) {
                             if (now)
                                 focused.append(now->objectName());
                         });
        // Answers the confirmation that cmdSecBits asks for. Whether it was seen is not checked,
        // as not every row brings up a question.
        ModalAnswer confirm(QMessageBox::Yes);
        QWidget *started = w.f.control(qPrintable(button));

        QTest::mouseClick(started, Qt::LeftButton);
        w.f.reactivate();
        // The key goes to whichever widget has the focus after the operation. On the button it
        // does nothing, in the vector box it would change C0.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);

        QCOMPARE(vector->text(), QStringLiteral("C0"));
        QVERIFY2(!focused.contains(QStringLiteral("txtVector")), qPrintable(focused.join(' ')));
        QCOMPARE(QApplication::focusWidget(), started);
        QVERIFY(started->isEnabled());
    }

    // The box is shown while the operation still holds the commands.
    void theCommandsStayDisabledWhileThePartInformationIsShown()
    {
        ConnectedWindow w(QStringLiteral("KX8-A"), eightKilobytes());
        // Names are collected instead of a single flag, so a failed comparison shows which control
        // was enabled.
        QStringList enabledMeanwhile;
        ModalAnswer info(QMessageBox::Ok);
        // Runs while the box is open, which is the only moment at which this can be seen: once it
        // is closed the operation ends and enables the commands.
        info.whileOpen = [&] {
            for (const char *name : {"cmdProg", "cmdRdSec", "cmdLoad", "cmbChips", "cmbCommPort"}) {
                if (w.f.control(name)->isEnabled())
                    enabledMeanwhile.append(QLatin1String(name));
            }
        };
        QTest::keyPress(w.f.window.get(), Qt::Key_Control);
        w.click("cmdRdSec", Qt::ControlModifier);
        QTest::keyRelease(w.f.window.get(), Qt::Key_Control, Qt::ControlModifier);
        QVERIFY(info.seen);
        QCOMPARE(info.title, QStringLiteral("Part Information"));
        QCOMPARE(enabledMeanwhile, QStringList{});
        // Shows that the commands were held for a time and not disabled for good.
        QVERIFY(w.f.control("cmdProg")->isEnabled());
    }

    // The adapter vanishes during a read: the port box no longer says that a
    // port is open, and the long text on the status line reads whole in its
    // tooltip.
    void aPortLostDuringAnOperation()
    {
        SimulatorOptions options = eightKilobytes();
        // The fault lets the setup and the start of the read succeed, so the loss falls inside the
        // operation.
        options.faults = {QStringLiteral("hangup-after=3")};
        ConnectedWindow w(QStringLiteral("KX8-A"), options);
        auto *ports = w.f.control<QComboBox>("cmbCommPort");
        // White stands for an open port. It is checked before the loss, so that the yellow
        // afterwards is a change.
        QCOMPARE(inputColour(ports), QColor(Qt::white));
        w.setRange("0000", "1FFF");

        w.click("cmdRead");
        const QString lost = w.f.status();
        // The rest of the text is the reason given by the system, so it is not compared.
        QVERIFY2(lost.startsWith(QStringLiteral("ERROR:Serial port ") + w.simulator.portName() + " was lost: "),
                 qPrintable(lost));
        QCOMPARE(inputColour(ports), QColor(Qt::yellow));

        auto *status = w.f.control<QLineEdit>("txtStatus");
        // If the text fitted the line, the tooltip would prove nothing about reading it whole.
        QVERIFY(status->fontMetrics().horizontalAdvance(lost) > status->width());
        // The event that a resting mouse would cause is sent directly, with the same point in the
        // widget's and in the screen's coordinates.
        QHelpEvent hover(QEvent::ToolTip, QPoint(4, 4), status->mapToGlobal(QPoint(4, 4)));
        QCoreApplication::sendEvent(status, &hover);
        QCOMPARE(QToolTip::text(), lost);

        // The window does not try the lost port again: the command is refused with another text,
        // and the tooltip follows the status line.
        w.click("cmdRead");
        QCOMPARE(w.f.status(), QStringLiteral("ERROR: Comm Port not Available!"));
        QCOMPARE(status->toolTip(), w.f.status());
    }

    // The port vanishes once the status byte and boot vector are erased: a box
    // says that the part may be left so, and how to write them again.
    void aPortLostDuringTheRewriteSaysWhatThePartMayBeLeftWith()
    {
        SimulatorOptions options = eightKilobytes();
        options.faults = {QStringLiteral("hangup-after=2")};
        ConnectedWindow w(QStringLiteral("KX8-A"), options);
        w.f.control<QLineEdit>("txtStByte")->setText(QStringLiteral("00"));
        w.f.control<QLineEdit>("txtVector")->setText(QStringLiteral("FC"));
        ModalAnswer confirm(QMessageBox::Yes);
        std::unique_ptr<ModalAnswer> warning;
        // The warning's answer is made while the confirmation is open, so that it is ready for the
        // box that comes next. Its pointer lives outside the handler, which ends before that box
        // opens.
        confirm.whileOpen = [&warning] { warning = std::make_unique<ModalAnswer>(QMessageBox::Ok); };

        w.click("cmdSecBits");
        QVERIFY(confirm.seen);
        QVERIFY(warning && warning->seen);
        // The status line names the step that failed; the cause and the state of the part are in
        // the box.
        QCOMPARE(w.f.status(), QStringLiteral("Status Byte Program Failed."));
        QCOMPARE(warning->icon, QMessageBox::Warning);
        const QString lost = QStringLiteral("Serial port %1 was lost: ").arg(w.simulator.portName());
        QVERIFY2(warning->text.startsWith(lost), qPrintable(warning->text));
        // The start and the end are compared apart, because the system's reason stands between
        // them.
        QVERIFY2(warning->text.endsWith(QStringLiteral(
                     "\n\nThe part may be left with its status byte and boot vector erased: keep it powered, "
                     "and once its port answers again press Write again before the part is reset.")),
                 qPrintable(warning->text));
    }

    void eraseButtonOpensTheEraseWindow()
    {
        ConnectedWindow w(QStringLiteral("KX8-A"), eightKilobytes());
        QString title;
        ModalAnswer erase([&title](QWidget *box) {
            // The object name is taken here instead of the window title, as it does not depend on
            // the wording. Rejecting closes the window with nothing erased, and the click can
            // return.
            title = box->objectName();
            static_cast<QDialog *>(box)->reject();
        });
        w.click("cmdErase");
        QVERIFY(erase.seen);
        QCOMPARE(title, QStringLiteral("frmErase"));
    }

    // While a paced read waits, the viewer scrolls and the About box opens, and
    // the read goes on.
    void theWindowStaysUsableDuringARead()
    {
        ConnectedWindow w(QStringLiteral("KX8-A"), eightKilobytes(true));
        w.setRange("0000", "03FF");
        bool commandsLocked = false;
        QString scrolledTo;
        QWidget *about = nullptr;
        // The timer fires inside the click below. Had the read ended before the 400 ms, cmdProg
        // would be enabled again and commandsLocked would stay false, so the test can't pass
        // without overlapping the read.
        QTimer::singleShot(400, [&] {
            commandsLocked = !w.f.control("cmdProg")->isEnabled() && !w.f.control("cmbChips")->isEnabled();
            // One step is a line of 8 bytes, so the page has to start at 0008.
            w.f.control<QScrollBar>("VScroll1")->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            scrolledTo = w.f.control<QPlainTextEdit>("txtBuffer")->toPlainText().left(4);
            // The click returns with the About box still open, which is why it can be found as the
            // active modal widget and why a second timer has to hide it.
            QTest::mouseClick(w.f.control("cmdAbout"), Qt::LeftButton);
            about = QApplication::activeModalWidget();
            QTimer::singleShot(300, [&] {
                if (about)
                    about->hide();
            });
        });
        // Both timers run during this call, so what they stored can be checked right after it.
        w.click("cmdRead");
        QVERIFY(commandsLocked);
        QCOMPARE(scrolledTo, QStringLiteral("0008"));
        QVERIFY(about);
        QCOMPARE(about->objectName(), QStringLiteral("frmAbout"));
        QCOMPARE(w.f.status(), QStringLiteral("Flash Read OK."));
        QVERIFY(w.f.control("cmdProg")->isEnabled());
    }

    void closeDuringAReadEndsAtOnce_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("Close button") << true;
        QTest::newRow("window closed") << false;
    }

    void closeDuringAReadEndsAtOnce()
    {
        QFETCH(bool, byButton);
        SimulatorOptions options;
        // A paced read of 64 KB is far from done after 700 ms, so the close falls in the middle of
        // it.
        options.pace = true;
        ConnectedWindow w(QStringLiteral("KX64-A"), options);
        w.setRange("0000", "FFFF");
        QTimer::singleShot(700, [&] {
            if (byButton)
                QTest::mouseClick(w.f.control("cmdClose"), Qt::LeftButton);
            else
                w.f.window->close();
        });
        w.click("cmdRead");
        // The click on Read has returned by now, so the window did not wait for the rest of the
        // data: it is hidden and its port is closed.
        QVERIFY(!w.f.window->isVisible());
        QVERIFY(!w.f.window->link().port().isOpen());
        QVERIFY(w.f.status() != QStringLiteral("Flash Read OK."));
        // The read ended within its first blocks instead of reading all 64.
        int displayRequests = 0;
        // A command is a hex record: the colon, two digits of length and four of address come
        // first, so the type is at positions 7 and 8. Type 04 asks for a display of the flash, and
        // a match adds 1.
        for (const QString &command : w.simulator.receivedCommands())
            displayRequests += command.mid(7, 2) == QLatin1String("04");
        QVERIFY2(displayRequests < 4, qPrintable(QString::number(displayRequests)));
    }
};

QTEST_MAIN(TestFrmProgDevice)
#include "tst_frmprogdevice.moc"

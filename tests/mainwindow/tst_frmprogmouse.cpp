// The entry boxes, their refusals and Close as a user drives them with the
// mouse: a click gives the focus (and the box's own mouse press moves the
// caret), where the other tests mostly set the focus by program or Tab.
#include "frmprogfixture.h"
#include "modalanswer.h"

namespace {

// The bytes from qPrintable() live only until the end of the statement, so the name is converted
// within the call itself.
QLineEdit *box(const FrmProgFixture &f, const QString &name)
{
    return f.control<QLineEdit>(qPrintable(name));
}

// Types into the oscillator box by the mouse and presses Enter, with the
// refusal answered.
void refuseOscillator(const FrmProgFixture &f, const QString &typed)
{
    // Leaves the box empty and focused, the state from which the closing test goes on.
    QLineEdit *freq = box(f, QStringLiteral("txtFreq"));
    QTest::mouseClick(freq, Qt::LeftButton);
    QTest::keyClicks(freq, typed);
    // Set up before Enter is pressed, because the message runs its own event loop and has to be
    // answered from within it.
    ModalAnswer refusal(QMessageBox::Ok);
    QTest::keyClick(freq, Qt::Key_Return);
    QVERIFY(refusal.seen);
    QCOMPARE(freq->text(), QString());
    // QApplication::focusWidget() is null while the application has no active window, so the focus
    // is read only after the window is active again.
    f.reactivate();
    QCOMPARE(QApplication::focusWidget(), freq);
}

} // namespace

// Each test builds its own FrmProgFixture and selects a part first, so no box contents carry over
// from one test to the next. A ModalAnswer stands ready before the step that may raise a message,
// and its seen flag then tells whether one came, which serves for expected refusals and for their
// absence alike.
class TestFrmProgMouse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The last column is the text after leaving the box: addresses are filled up to four digits,
    // so 10 becomes 0010 and 100 becomes 0100, while the other boxes keep what was typed.
    void clickThenTypeReplacesTheBox_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("afterTab");
        QTest::newRow("start") << "txtStart" << "0000" << "10" << "0010";
        QTest::newRow("end") << "txtEnd" << "1FFF" << "100" << "0100";
        QTest::newRow("oscillator") << "txtFreq" << "20" << "12" << "12";
        QTest::newRow("status byte") << "txtStByte" << "FF" << "5A" << "5A";
        QTest::newRow("boot vector") << "txtVector" << "FF" << "FC" << "FC";
    }

    void clickThenTypeReplacesTheBox()
    {
        QFETCH(QString, name);
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, afterTab);

        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX8-A"));
        QLineEdit *entry = box(f, name);
        entry->setText(before);
        ModalAnswer noRefusal(QMessageBox::Ok);

        QTest::mouseClick(entry, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), entry);
        // The click has to leave the whole text selected, although the box's own mouse press sets
        // a caret. Otherwise the typed characters would be inserted into the old text instead of
        // replacing it.
        QCOMPARE(entry->selectedText(), before);
        QTest::keyClicks(entry, typed);
        // Still as typed: the filling up to four digits happens on leaving the box, not at each
        // key.
        QCOMPARE(entry->text(), typed);
        QTest::keyClick(entry, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != entry);
        QCOMPARE(entry->text(), afterTab);
        QVERIFY(!noRefusal.seen);
    }

    // The first click gives the focus and selects everything; a second click must drop the
    // selection, or a single digit could not be edited with the mouse.
    void aClickIntoTheFocusedBoxPlacesTheCaret()
    {
        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX8-A"));
        QLineEdit *end = box(f, QStringLiteral("txtEnd"));
        QTest::mouseClick(end, Qt::LeftButton);
        QVERIFY(end->hasSelectedText());
        // Past the last digit: the caret goes to the end of the text.
        QTest::mouseClick(end, Qt::LeftButton, {}, QPoint(end->width() - 4, end->height() / 2));
        QVERIFY(!end->hasSelectedText());
        // With the caret at the end, 1FFF becomes 1FF and then 1FF0. Were the text still selected,
        // Backspace would empty the box and only 0 would remain.
        QTest::keyClick(end, Qt::Key_Backspace);
        QTest::keyClicks(end, QStringLiteral("0"));
        QCOMPARE(end->text(), QStringLiteral("1FF0"));
    }

    void anOperationWithoutFrequencyPutsTheCaretInTheOscillatorBox()
    {
        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX8-A"));
        QTest::mouseClick(f.control("cmdBlank"), Qt::LeftButton);
        // This refusal is read from the status line, not from a message box, so no ModalAnswer is
        // needed.
        QCOMPARE(f.status(), QStringLiteral("ERROR: Osc is Not Set!"));
        QLineEdit *freq = box(f, QStringLiteral("txtFreq"));
        QCOMPARE(QApplication::focusWidget(), freq);
        QTest::keyClicks(freq, QStringLiteral("11.0592"));
        QCOMPARE(freq->text(), QStringLiteral("11.0592"));
        // The boot vector must come through the refused operation and the typing unchanged.
        QCOMPARE(box(f, QStringLiteral("txtVector"))->text(), QStringLiteral("FF"));
    }

    // Two texts are expected per row: the one shown while the message is open and the one put in
    // its place afterwards. 50MHz is already cut to 50 when the message appears. 2000 is
    // hexadecimal for 8192, one past the part's last address 1FFF.
    void aRefusedValueStaysWhileItsMessageIsOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("whileOpen");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("title");
        QTest::newRow("oscillator below 1 MHz") << "txtFreq" << "0.5" << "0.5" << "" << "Error";
        QTest::newRow("oscillator read back") << "txtFreq" << "50MHz" << "50" << "" << "Error";
        QTest::newRow("start beyond the part")
            << "txtStart" << "2000" << "2000" << "0000" << "Out Range Error";
        QTest::newRow("start that is no address")
            << "txtStart" << "xyz" << "xyz" << "0000" << "Out Range Error";
        QTest::newRow("end below start, four digits")
            << "txtEnd" << "ff" << "00FF" << "1FFF" << "Out Range Error";
    }

    void aRefusedValueStaysWhileItsMessageIsOpen()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, whileOpen);
        QFETCH(QString, after);
        QFETCH(QString, title);

        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX8-A"));
        // Makes the end row fail, since 00FF is 255 and 0100 is 256. It also shows that a refused
        // start goes to 0000 and not back to the value before it.
        box(f, QStringLiteral("txtStart"))->setText(QStringLiteral("0100"));
        QLineEdit *entry = box(f, name);
        QTest::mouseClick(entry, Qt::LeftButton);
        QTest::keyClicks(entry, typed);

        ModalAnswer refusal(QMessageBox::Ok);
        QString shown;
        // Copies the text at the moment the message is up; once the click below returns, the box
        // already holds its replacement.
        refusal.whileOpen = [&] { shown = entry->text(); };
        // Leaves by a click into another entry box.
        QTest::mouseClick(f.control("txtStByte"), Qt::LeftButton);
        QVERIFY(refusal.seen);
        QCOMPARE(refusal.title, title);
        QCOMPARE(shown, whileOpen);
        QCOMPARE(entry->text(), after);
        f.reactivate();
        // The click went to the status byte box, yet the refused box must have the focus again.
        QCOMPARE(QApplication::focusWidget(), entry);
    }

    // The first Tab out of the empty box is refused and the second goes through, so the user is
    // not held in a box with nothing to enter.
    void anEmptyOscillatorBoxIsRefusedOnceInARow()
    {
        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX8-A"));
        QLineEdit *freq = box(f, QStringLiteral("txtFreq"));
        QLineEdit *start = box(f, QStringLiteral("txtStart"));
        QTest::mouseClick(freq, Qt::LeftButton);
        {
            // The inner blocks end each ModalAnswer before the next is made, so every seen flag
            // covers its own steps only.
            ModalAnswer refusal(QMessageBox::Ok);
            QTest::keyClick(freq, Qt::Key_Tab);
            QVERIFY(refusal.seen);
            f.reactivate();
    QCOMPARE(QApplication::focusWidget(), freq);
        }
        {
            ModalAnswer again(QMessageBox::Ok);
            QTest::keyClick(freq, Qt::Key_Tab);
            QTest::mouseClick(start, Qt::LeftButton);
            QVERIFY(!again.seen);
            QCOMPARE(QApplication::focusWidget(), start);
        }
        // A new text is checked again, and so is the box it leaves empty.
        QTest::mouseClick(freq, Qt::LeftButton);
        // Typing lifts the exemption: 0.5 is refused although the empty box had just been let
        // through.
        QTest::keyClicks(freq, QStringLiteral("0.5"));
        ModalAnswer changed(QMessageBox::Ok);
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(changed.seen);
        f.reactivate();
    QCOMPARE(QApplication::focusWidget(), freq);
    }

    // Last: the window ends the program, after which no dialog of this
    // process runs its own event loop.
    void closeEndsWhateverTheOscillatorBoxHolds_data()
    {
        QTest::addColumn<bool>("refused"); // else just clicked into, empty
        QTest::addColumn<bool>("byButton"); // else the window's close button
        QTest::newRow("refused, Close") << true << true;
        QTest::newRow("refused, window closed") << true << false;
        QTest::newRow("empty, Close") << false << true;
        QTest::newRow("empty, window closed") << false << false;
    }

    // Qt Test runs slots in the order of their declaration, so a new test that needs a message
    // belongs above this one. The rows without a refusal are the stricter ones, as an empty box
    // not yet refused would raise a message on Tab.
    void closeEndsWhateverTheOscillatorBoxHolds()
    {
        QFETCH(bool, refused);
        QFETCH(bool, byButton);

        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX8-A"));
        if (refused)
            refuseOscillator(f, QStringLiteral("0.5"));
        else
            QTest::mouseClick(box(f, QStringLiteral("txtFreq")), Qt::LeftButton);

        // Made only after refuseOscillator() has finished with its own answer, so it records
        // nothing but messages raised by the closing.
        ModalAnswer noRefusal(QMessageBox::Ok);
        // Closing through the window handle sends the window a close event without a click on any
        // control, so the focus is still in the oscillator box at that moment.
        if (byButton)
            QTest::mouseClick(f.control("cmdClose"), Qt::LeftButton);
        else
            f.window->windowHandle()->close();
        // A close event that was turned down would leave the window visible.
        QVERIFY(!f.window->isVisible());
        QVERIFY(!noRefusal.seen);
    }
};

QTEST_MAIN(TestFrmProgMouse)
#include "tst_frmprogmouse.moc"

// The buffer view and the buffer commands of the main window, driven through
// its controls: the scroll bar, the mode button, Fill with its input box, the
// range boxes, Load and Ctrl+Load (Save) with their file dialogs.
#include "frmprogfixture.h"
#include "modalanswer.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The page as the text box shows it, one entry per line.
QStringList pageLines(const FrmProgFixture &f)
{
    // Splitting drops empty entries, so a line end after the last line adds no entry and the sizes
    // compared in the tests are counts of lines with content. The blank that follows the last byte
    // of a hex line is kept.
    return f.control<QPlainTextEdit>("txtBuffer")->toPlainText().split(QLatin1Char('\n'),
                                                                      Qt::SkipEmptyParts);
}

// value(0) gives an empty string for an empty page, so a test that finds nothing fails in its
// comparison instead of on an index.
QString firstLine(const FrmProgFixture &f)
{
    return pageLines(f).value(0);
}

// Leaves a range box with a new text, as typing and pressing Tab would.
void leaveWith(const FrmProgFixture &f, const char *box, const QString &text)
{
    // The text is set while the box has the focus and the focus then moves on, because the range
    // check runs when the box is left. cmdReset only receives the focus here; it is not clicked,
    // so the range is not reset.
    auto *edit = f.control<QLineEdit>(box);
    edit->setFocus(Qt::TabFocusReason);
    edit->setText(text);
    f.control("cmdReset")->setFocus(Qt::TabFocusReason);
}

// A failed open ends this helper but not the test that called it. The file is flushed and closed
// when the function returns, so the window can open it right after.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Ctrl held while clicking "&Load File": Save.
void clickLoadWithCtrl(const FrmProgFixture &f)
{
    // Ctrl goes out both as a key event to the window and as a modifier of the click. The release
    // comes after the click has returned, with the dialogs already answered, and keeps Ctrl from
    // counting for a later click.
    QTest::keyPress(f.window.get(), Qt::Key_Control);
    QTest::mouseClick(f.control("cmdLoad"), Qt::LeftButton, Qt::ControlModifier);
    QTest::keyRelease(f.window.get(), Qt::Key_Control, Qt::ControlModifier);
}

// Chooses path in the file dialog that the next click opens, or cancels a
// dialog other than the one expected.
std::function<void(QWidget *)> choosing(const QString &path, const QString &expectedTitle,
                                        QString *title)
{
    // The path and the expected title are copied into the handler, which runs long after this
    // function has returned. Of title only the pointer is copied, so the caller's string has to
    // outlive the dialog.
    return [=](QWidget *box) {
        // The cast gives null for a box of another kind. Its title is stored even so, which lets
        // the test show what opened instead.
        auto *dialog = qobject_cast<QFileDialog *>(box);
        *title = box->windowTitle();
        // fileNameEdit is the name box inside Qt's own file dialog. A dialog without it counts as
        // unexpected.
        auto *name = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        // An unexpected box is rejected and not left open, as the click that opened it would
        // otherwise not return.
        if (!name || *title != expectedTitle) {
            static_cast<QDialog *>(box)->reject();
            return;
        }
        // Open and Save offer the same single filter, so one check here serves both dialogs.
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Hex files (*.hex)")});
        // Typed into the file name box, as a user does.
        name->setText(path);
        // accept() is protected in QFileDialog but public in QDialog. As it is virtual, the call
        // through the base still runs the file dialog's own version, with its question about an
        // existing file.
        static_cast<QDialog *>(dialog)->accept();
    };
}

// Bytes 00 to 1F at addresses 0000 to 001F, so a loaded byte equals its own address. The checksum
// makes a record's sum zero: 10h for the length plus 78h for the data is 88h, and 78h more gives
// 100h.
const QByteArray twoRecords = ":10000000000102030405060708090A0B0C0D0E0F78\r\n"
                              ":10001000101112131415161718191A1B1C1D1E1F68\r\n"
                              ":00000001FF\r\n";

// Runs act once, as soon as the status line shows text.
class WhenStatus
{
public:
    // The text is polled every 20 ms, which needs a running event loop: act is called from inside
    // the click that is being tested, while the window waits. The fixture is held by reference and
    // has to outlive this object.
    WhenStatus(const FrmProgFixture &f, const QString &text, std::function<void()> act)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, &f, text, act = std::move(act)] {
            if (f.status() != text)
                return;
            // The timer stops before act runs, since act may let events through, and a second
            // timeout with the text unchanged would call it again.
            m_timer.stop();
            seen = true;
            act();
        });
        m_timer.start(20);
    }

    // Stays false if the text did not appear, so a test has to check it: without that, a wait that
    // was skipped would look like one that ended well.
    bool seen = false;

private:
    // The connection belongs to the timer, so destroying this object also ends the polling when
    // the text has not come.
    QTimer m_timer;
};

// The other end of a FIFO, from a thread: a writer that sends content, or a
// reader that takes everything.
class FifoPeer
{
public:
    // Destroying a std::thread that is still joinable ends the program, so the thread is joined
    // here unless received() has done it. A peer that was not started has nothing to join.
    ~FifoPeer()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    void write(const QByteArray &path, const QByteArray &content)
    {
        // The thread owns copies of path and content, because it goes on after write() has
        // returned.
        m_thread = std::thread([path, content] {
            // Opening a FIFO for writing blocks until its other end is opened for reading. That is
            // why this happens on a thread and not in the window's event loop.
            const int fd = ::open(path.constData(), O_WRONLY);
            // One call is enough for the 103 bytes of twoRecords, which a pipe takes in one piece.
            // The close after it gives the window its end of file.
            [[maybe_unused]] const ssize_t written = ::write(fd, content.constData(), content.size());
            ::close(fd);
        });
    }

    // Reads up to limit bytes (all with -1), then closes its end.
    void read(const QByteArray &path, qsizetype limit = -1)
    {
        // The result goes into a member, so this object has to stay where it is until the thread
        // is joined. An open that fails gives -1, on which readAll returns no bytes.
        m_thread = std::thread([this, path, limit] {
            m_received = readAll(::open(path.constData(), O_RDONLY), limit);
        });
    }

    // The bytes the reader took, once it has ended.
    QByteArray received()
    {
        // The join comes before m_received is read, as the thread writes it without a lock. A
        // second call finds nothing to join and returns the same bytes.
        if (m_thread.joinable())
            m_thread.join();
        return m_received;
    }

    // Takes over fd and closes it. FifoPeer runs it on its reader thread and FifoRescue on its
    // own.
    static QByteArray readAll(int fd, qsizetype limit = -1)
    {
        QByteArray all;
        char chunk[4096];
        ssize_t got;
        // The limit is tested between reads and not inside one: with a limit of 100 the first read
        // may still bring up to 4096 bytes, and then the loop ends. Without a limit it runs until
        // the writer closes, when read gives 0, or until an error.
        while ((limit < 0 || all.size() < limit) && (got = ::read(fd, chunk, sizeof chunk)) > 0)
            all.append(chunk, got);
        ::close(fd);
        return all;
    }

private:
    // One object serves for one write() or read(): assigning a new thread over one that is still
    // joinable would end the program.
    std::thread m_thread;
    QByteArray m_received;
};

// A window that blocks in open() until the FIFO's other end comes would never
// reach the test's checks: after a few seconds this opens that end once, so
// that the test fails instead of hanging.
class FifoRescue
{
public:
    // asWriter names the end that this object opens, the opposite of what the window does: false
    // when the window saves, true when it loads.
    FifoRescue(const QByteArray &path, bool asWriter)
        : m_thread([this, path, asWriter] {
              // 60 steps of 50 ms make 3 seconds. The flag is looked at between the steps, so a
              // test that ends in time waits for one step at most.
              for (int i = 0; i < 60 && !m_done; ++i)
                  ::usleep(50000);
              if (m_done)
                  return;
              // O_NONBLOCK keeps this open from blocking in its turn. For writing it fails when
              // nobody reads, and then there is no one to release.
              const int fd = ::open(path.constData(), (asWriter ? O_WRONLY : O_RDONLY) | O_NONBLOCK);
              // A window blocked as the writer needs its data taken as well, so the descriptor
              // goes back to blocking reads and is drained to the end. With O_NONBLOCK still set,
              // a pipe that is empty for a moment would end the reading early. A window blocked as
              // the reader needs no data: open and close give it an end of file.
              if (fd >= 0 && !asWriter) {
                  ::fcntl(fd, F_SETFL, 0);
                  FifoPeer::readAll(fd);
              } else if (fd >= 0) {
                  ::close(fd);
              }
          })
    {
    }
    ~FifoRescue()
    {
        // The flag is set before the join, or the join would sit out the whole 3 seconds.
        m_done = true;
        m_thread.join();
    }

private:
    // Declared before the thread, because members are initialised in that order and the thread
    // reads the flag from its first step. It is atomic as two threads use it.
    std::atomic<bool> m_done = false;
    std::thread m_thread;
};

// The name fifo.hex is also part of the waiting texts and of the txtFile check in the FIFO tests,
// so it can't be changed here alone.
QByteArray makeFifo(const FrmProgFixture &f)
{
    const QByteArray path = QFile::encodeName(f.dir.filePath(QStringLiteral("fifo.hex")));
    // mkfifo fails when the path exists already, so one fixture can have one FIFO. qFatal is used
    // because QVERIFY returns without a value and does not compile in a function that has to
    // return one.
    if (::mkfifo(path.constData(), 0600) != 0)
        qFatal("mkfifo failed");
    return path;
}

// True only if all three are disabled: one command for files, one for the part, and the choice of
// the part.
bool commandsDisabled(const FrmProgFixture &f)
{
    return !f.control("cmdLoad")->isEnabled() && !f.control("cmdProg")->isEnabled()
           && !f.control("cmbChips")->isEnabled();
}

} // namespace

// QTest runs the private slots in the order of their declaration and takes the rows of a test from
// the slot of the same name with _data. The tests build their own fixture, so the buffer, the
// range and the status line start afresh for each row.
class TestFrmProgBuffer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startUpShowsTheErasedImageFromZero()
    {
        FrmProgFixture f;
        const QStringList lines = pageLines(f);
        // 22 lines of 8 bytes are 176 bytes, so the last line starts at 21 * 8 = 168, which is
        // 00A8h.
        QCOMPARE(lines.size(), 22);
        QCOMPARE(lines.first(), QStringLiteral("0000 FF FF FF FF FF FF FF FF "));
        QVERIFY(lines.last().startsWith(QStringLiteral("00A8 ")));
    }

    void scrollingToTheBottomOfAnEightKilobytePart()
    {
        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX8-A"));
        auto *scroll = f.control<QScrollBar>("VScroll1");
        // The scroll bar counts from -32768, so an address is the value plus 32768. This puts the
        // 64 KB from 0000h to FFFFh on the values -32768 to 32767.
        QCOMPARE(scroll->minimum(), -32768);
        QCOMPARE(scroll->value(), -32768);
        scroll->triggerAction(QAbstractSlider::SliderToMaximum);
        const QStringList lines = pageLines(f);
        QCOMPARE(lines.size(), 22);
        // The maximum still leaves a full page: 2000h bytes less the 22 * 8 = B0h on the page give
        // 1F50h. The last line then holds the part's last 8 bytes.
        QVERIFY(lines.first().startsWith(QStringLiteral("1F50 ")));
        QVERIFY(lines.last().startsWith(QStringLiteral("1FF8 ")));
    }

    void lineAndPageSteps()
    {
        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX64-A"));
        auto *scroll = f.control<QScrollBar>("VScroll1");
        scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // A single step is one line of 8 bytes in the hex view. The step back afterwards returns
        // the page to 0000h, where the page step below starts.
        QVERIFY(firstLine(f).startsWith(QStringLiteral("0008 ")));
        scroll->triggerAction(QAbstractSlider::SliderSingleStepSub);

        // The page step is 168 bytes once the mode went to characters and back.
        QTest::mouseClick(f.control("cmdHexAscii"), Qt::LeftButton);
        QTest::mouseClick(f.control("cmdHexAscii"), Qt::LeftButton);
        // 168 is 21 lines of 8, one line less than the page shows, so the line that was last,
        // 00A8h, becomes the first.
        QCOMPARE(scroll->pageStep(), 168);
        scroll->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QVERIFY(firstLine(f).startsWith(QStringLiteral("00A8 ")));
    }

    void characterView()
    {
        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX64-A"));
        // The length is given because the bytes begin with a zero, at which a plain C string would
        // end. They lie on both sides of the borders of what is shown as a character: 1Fh and 20h,
        // 7Fh and 80h.
        const QByteArray bytes("\x00\x1F\x20\x41\x7F\x80\xFF", 7);
        for (int i = 0; i < bytes.size(); ++i)
            f.window->buffer()[8 + i] = quint8(bytes[i]);
        // One step brings the page to 0008h, so the seven bytes open its first line.
        f.control<QScrollBar>("VScroll1")->triggerAction(QAbstractSlider::SliderSingleStepAdd);

        auto *mode = f.control<QPushButton>("cmdHexAscii");
        QTest::mouseClick(mode, Qt::LeftButton);
        QCOMPARE(mode->text(), QStringLiteral("&Show HEX"));
        const QStringList lines = pageLines(f);
        // The page keeps its top at 0008h, which is no multiple of 16.
        QCOMPARE(lines.value(0), QStringLiteral("0008 .. A") + QChar(0x7F) + QString(11, QLatin1Char('.')));
        // A line holds 16 bytes in this view, so the second starts at 0008h + 10h.
        QVERIFY(lines.value(1).startsWith(QStringLiteral("0018 ")));
        QCOMPARE(f.control<QScrollBar>("VScroll1")->singleStep(), 16);
        // 21 lines of 16 bytes, again one line less than a page of 22.
        QCOMPARE(f.control<QScrollBar>("VScroll1")->pageStep(), 336);

        QTest::mouseClick(mode, Qt::LeftButton);
        QCOMPARE(mode->text(), QStringLiteral("&Show ASCII"));
        // The seven bytes come back as hex, followed by the erased byte at 000Fh. The page is
        // still at 0008h after both changes of the mode.
        QCOMPARE(firstLine(f), QStringLiteral("0008 00 1F 20 41 7F 80 FF FF "));
    }

    void draggingShowsWhereThePageWillStart()
    {
        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX64-A"));
        auto *scroll = f.control<QScrollBar>("VScroll1");
        auto *address = f.control<QLineEdit>("txtAddr");

        scroll->setSliderDown(true);
        // 1FBh lies inside a line. The page start is rounded down to a multiple of 8, so the box
        // shows 1F8h, without the leading zero that the page itself prints.
        scroll->setSliderPosition(-32768 + 0x1FB);
        QVERIFY(address->isVisible());
        QCOMPARE(address->text(), QStringLiteral("1F8h"));
        // The page stays at 0000h while the slider is held; letting it go is what moves it.
        QVERIFY(firstLine(f).startsWith(QStringLiteral("0000 ")));

        scroll->setSliderDown(false);
        QVERIFY(!address->isVisible());
        QVERIFY(firstLine(f).startsWith(QStringLiteral("01F8 ")));
    }

    void theCharacterPageIsCutAtTheEndOfThePart()
    {
        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX8-A"));
        QTest::mouseClick(f.control("cmdHexAscii"), Qt::LeftButton);
        // Chosen again in the character view: the maximum follows 8-byte lines.
        f.selectPart(QStringLiteral("KX8-B"));
        f.control<QScrollBar>("VScroll1")->triggerAction(QAbstractSlider::SliderToMaximum);
        const QStringList lines = pageLines(f);
        // The maximum is 1F50h as in the hex view, but the lines are 16 bytes long: the B0h bytes
        // left up to 1FFFh fill 11 of them, and no line beyond the part is shown.
        QCOMPARE(lines.size(), 11);
        QCOMPARE(lines.first(), QStringLiteral("1F50 ................"));
        // An erased FFh is shown as a dot, so an untouched line is 16 dots.
        QCOMPARE(lines.last(), QStringLiteral("1FF0 ................"));
    }

    void fillThroughTheInputBox_data()
    {
        // The status column holds the text after the command. Where it is the part's own text, the
        // command has left the line as the choice of the part set it.
        QTest::addColumn<QString>("answer"); // empty: the box is cancelled
        QTest::addColumn<int>("filled");     // -1: nothing filled
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("refused");
        QTest::newRow("decimal") << "12d" << 12 << "KX8-A 8K Flash Micro" << false;
        QTest::newRow("hex") << "a5" << 0xA5 << "KX8-A 8K Flash Micro" << false;
        // 256 is the first decimal value that no longer fits a byte. It is refused with a box, and
        // the status line stays as it was.
        QTest::newRow("out of range") << "256d" << -1 << "KX8-A 8K Flash Micro" << true;
        // Without the d the digits are hex, so this is 10000h, the first value above four hex
        // digits. It is reported on the status line, with no box.
        QTest::newRow("overflow") << "10000" << -1 << "Overflow" << false;
        QTest::newRow("cancelled") << "" << -1 << "KX8-A 8K Flash Micro" << false;
    }

    void fillThroughTheInputBox()
    {
        QFETCH(QString, answer);
        QFETCH(int, filled);
        QFETCH(QString, status);
        QFETCH(bool, refused);

        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX8-A"));
        // The range begins at 1 and ends at 8, so that bytes 0 and 9 on either side can show a
        // fill that goes too far.
        f.control<QLineEdit>("txtStart")->setText(QStringLiteral("0001"));
        f.control<QLineEdit>("txtEnd")->setText(QStringLiteral("0008"));

        ModalAnswer outOfRange(QMessageBox::Ok);
        QString prompt, title, offered;
        // The texts are copied out while the dialog exists and compared after the click, where a
        // failed comparison ends the test and not just this handler.
        ModalAnswer input([&](QWidget *box) {
            auto *dialog = qobject_cast<QInputDialog *>(box);
            QVERIFY(dialog);
            prompt = dialog->labelText();
            title = dialog->windowTitle();
            offered = dialog->textValue();
            // The prompt, title and offered value are read before this branch, so the row that
            // cancels checks them too.
            if (answer.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->setTextValue(answer);
            dialog->accept();
        });
        QTest::mouseClick(f.control("cmdFill"), Qt::LeftButton);

        QCOMPARE(title, QStringLiteral("Fill Buffer"));
        QCOMPARE(prompt, QStringLiteral("Enter Hex Byte to Fill Buffer with.\n\nUse  XXd for a Decimal Number"));
        QCOMPARE(offered, QStringLiteral("FF"));
        QCOMPARE(f.status(), status);
        // Events are handled until the two values match, so the box may also come after the click
        // has returned. With refused false the comparison holds at once.
        QTRY_COMPARE(outOfRange.seen, refused);
        if (refused) {
            QCOMPARE(outOfRange.title, QStringLiteral("Out of Range"));
            QCOMPARE(outOfRange.text, QStringLiteral("The Value You Entered is Out of Range. It Must be between 0 and FF."));
            QCOMPARE(outOfRange.icon, QMessageBox::Warning);
        }
        const DataBuffer &buffer = f.window->buffer();
        // With nothing filled the bytes keep the erased FFh. For 12d the expected byte is 0Ch.
        const quint8 expected = filled < 0 ? 0xFF : quint8(filled);
        QCOMPARE(buffer[0], quint8(0xFF));
        QCOMPARE(buffer[1], expected);
        // The end address belongs to the range: byte 8 is filled and byte 9 is not.
        QCOMPARE(buffer[8], expected);
        QCOMPARE(buffer[9], quint8(0xFF));
        // The second line of the page starts at 0008h, and field 1 after its address is that byte.
        // This shows that the view was redrawn, not just the buffer changed.
        QCOMPARE(pageLines(f).value(1).section(QLatin1Char(' '), 1, 1),
                 QStringLiteral("%1").arg(expected, 2, 16, QLatin1Char('0')).toUpper());
    }

    void rangeChecks_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("leftBox");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("startAfter");
        QTest::addColumn<QString>("endAfter");
        // An empty message means that no box may appear.
        QTest::addColumn<QString>("message");

        // 2000h is the first address past an 8 KB part. The box shows 0000 again, and the end is
        // left alone.
        QTest::newRow("start beyond the part")
            << "KX8-A" << "0000" << "0100" << "txtStart" << "2000" << "0000" << "0100"
            << "Start Address is Out of Range of Chip. Must be between 0000 and 1FFF.";
        // A start above the end is accepted: the end, 0080, is raised to the new start, 0100,
        // without a message.
        QTest::newRow("start above end moves end")
            << "KX8-A" << "0000" << "0080" << "txtStart" << "0100" << "0100" << "0100" << "";
        // The end is treated the other way round: 00FF is one below the start, and it is refused
        // instead of moving the start. The message names the start as the lower limit.
        QTest::newRow("end below start")
            << "KX8-A" << "0100" << "1FFF" << "txtEnd" << "00FF" << "0100" << "1FFF"
            << "End Address is Out of Range of Chip. It must be between 0100 and 1FFF.";
        QTest::newRow("end beyond the part")
            << "KX8-A" << "0000" << "1FFF" << "txtEnd" << "2000" << "0000" << "1FFF"
            << "End Address is Out of Range of Chip. It must be between 0000 and 1FFF.";
        // Of five digits the last four stay, so 12345 becomes 2345, which is within the 64 KB
        // part.
        QTest::newRow("four digits kept")
            << "KX64-A" << "0000" << "FFFF" << "txtStart" << "12345" << "2345" << "FFFF" << "";
    }

    void rangeChecks()
    {
        QFETCH(QString, part);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, leftBox);
        QFETCH(QString, typed);
        QFETCH(QString, startAfter);
        QFETCH(QString, endAfter);
        QFETCH(QString, message);

        FrmProgFixture f;
        f.selectPart(part);
        f.control<QLineEdit>("txtStart")->setText(start);
        f.control<QLineEdit>("txtEnd")->setText(end);
        // Prepared before the box is left, because the message is already shown and answered
        // inside leaveWith.
        ModalAnswer box(QMessageBox::Ok);
        leaveWith(f, qPrintable(leftBox), typed);

        QCOMPARE(f.control<QLineEdit>("txtStart")->text(), startAfter);
        QCOMPARE(f.control<QLineEdit>("txtEnd")->text(), endAfter);
        QCOMPARE(box.seen, !message.isEmpty());
        if (box.seen) {
            QCOMPARE(box.title, QStringLiteral("Out Range Error"));
            QCOMPARE(box.text, message);
            QCOMPARE(box.icon, QMessageBox::Warning);
            // leaveWith has moved the focus to cmdReset, so finding it in the box again means that
            // the window put it back for a correction.
            QCOMPARE(f.window->focusWidget(), f.control(qPrintable(leftBox)));
        }
    }

    void resetCoversThePart()
    {
        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX16-A"));
        // Both ends are moved away first, so that 0000 and 3FFF, the last address of 16 KB, can
        // only come from the reset.
        f.control<QLineEdit>("txtStart")->setText(QStringLiteral("0100"));
        f.control<QLineEdit>("txtEnd")->setText(QStringLiteral("0200"));
        QTest::mouseClick(f.control("cmdReset"), Qt::LeftButton);
        QCOMPARE(f.control<QLineEdit>("txtStart")->text(), QStringLiteral("0000"));
        QCOMPARE(f.control<QLineEdit>("txtEnd")->text(), QStringLiteral("3FFF"));
    }

    void saveAsksBeforeCreatingANewFile_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("new file, No") << false;
        QTest::newRow("existing file") << true;
    }

    // A new file is asked about after the dialog, an existing one by the
    // dialog itself. No goes back to the dialog, offering the same name, and
    // cancelling it then writes nothing.
    void saveAsksBeforeCreatingANewFile()
    {
        QFETCH(bool, exists);
        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX8-A"));
        const QString output = f.dir.filePath(QStringLiteral("new.hex"));
        if (exists)
            writeFile(output, "old");

        QString title, offered;
        ModalAnswer save(choosing(output, QStringLiteral("Save Intel Hex File"), &title));
        // One object answers whichever question comes: Yes to the dialog's own about replacing, or
        // No to the window's about creating.
        ModalAnswer question(exists ? QMessageBox::Yes : QMessageBox::No);
        std::unique_ptr<ModalAnswer> again;
        if (!exists) {
            // The answer for the second dialog is made while the question is open, when the first
            // dialog has already been dealt with. Its pointer lives outside the handler, so that
            // it outlasts the handler and can be checked at the end.
            question.whileOpen = [&] {
                again = std::make_unique<ModalAnswer>([&](QWidget *box) {
                    offered = static_cast<QFileDialog *>(box)->selectedFiles().value(0);
                    static_cast<QDialog *>(box)->reject();
                });
            };
        }
        clickLoadWithCtrl(f);

        QVERIFY(save.seen);
        QVERIFY(question.seen);
        if (exists) {
            // Only a part of the text is compared, as this question is worded by Qt.
            QVERIFY2(question.text.contains(QStringLiteral("already exists")), qPrintable(question.text));
            QCOMPARE(f.status(), QStringLiteral("File Saved OK"));
            QFile saved(output);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            // The end record shows that the old content was replaced.
            QVERIFY(saved.readAll().endsWith(":00000001FF\r\n"));
        } else {
            QCOMPARE(question.text, QStringLiteral("new.hex does not exist. Do you want to create it?"));
            QVERIFY(again && again->seen);
            QCOMPARE(offered, output);
            QVERIFY(!QFile::exists(output));
            QCOMPARE(f.status(), QStringLiteral("KX8-A 8K Flash Micro"));
        }
    }

    void loadAndCtrlLoadSave()
    {
        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX8-A"));
        const QString input = f.dir.filePath(QStringLiteral("two.hex"));
        writeFile(input, ":10000000000102030405060708090A0B0C0D0E0F78\r\n"
                         ":10001000101112131415161718191A1B1C1D1E1F68\r\n"
                         ":00000001FF\r\n");
        QString title;
        {
            // The braces end this answer before the next dialog opens, so that it can't meet the
            // Save dialog below.
            ModalAnswer open(choosing(input, QStringLiteral("Open Intel Hex File"), &title));
            QTest::mouseClick(f.control("cmdLoad"), Qt::LeftButton);
            QVERIFY(open.seen);
        }
        QCOMPARE(title, QStringLiteral("Open Intel Hex File"));
        QCOMPARE(f.status(), QStringLiteral("File Loaded OK"));
        QCOMPARE(f.control<QLineEdit>("txtFile")->text(), QStringLiteral("two.hex"));
        QCOMPARE(f.control<QLineEdit>("txtStart")->text(), QStringLiteral("0000"));
        // Loading sets the range to what the file covers: 32 bytes from 0000 end at 001F.
        QCOMPARE(f.control<QLineEdit>("txtEnd")->text(), QStringLiteral("001F"));
        QCOMPARE(f.window->buffer()[0x1F], quint8(0x1F));
        QCOMPARE(firstLine(f), QStringLiteral("0000 00 01 02 03 04 05 06 07 "));

        // Ctrl held while clicking: Save, of the range 0010 to 0014.
        f.control<QLineEdit>("txtStart")->setText(QStringLiteral("0010"));
        f.control<QLineEdit>("txtEnd")->setText(QStringLiteral("0014"));
        const QString output = f.dir.filePath(QStringLiteral("saved.hex"));
        {
            // The title string is used again; this dialog overwrites what the Open dialog left in
            // it.
            ModalAnswer save(choosing(output, QStringLiteral("Save Intel Hex File"), &title));
            ModalAnswer create(QMessageBox::Yes);
            clickLoadWithCtrl(f);
            QVERIFY(save.seen);
            QVERIFY(create.seen);
            QCOMPARE(create.title, QStringLiteral("Save Intel Hex File"));
            QCOMPARE(create.text, QStringLiteral("saved.hex does not exist. Do you want to create it?"));
            QCOMPARE(create.buttons, QMessageBox::Yes | QMessageBox::No);
        }
        QCOMPARE(title, QStringLiteral("Save Intel Hex File"));
        QCOMPARE(f.status(), QStringLiteral("File Saved OK"));
        // Saving under another name does not change the name of the loaded file.
        QCOMPARE(f.control<QLineEdit>("txtFile")->text(), QStringLiteral("two.hex"));
        QFile saved(output);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Both ends are included, so 0010 to 0014 are 5 bytes in one short record. The length 05h,
        // the address 10h and the data 5Ah add up to 6Fh, and 91h brings that to 100h.
        QCOMPARE(saved.readAll(), QByteArray(":05001000101112131491\r\n:00000001FF\r\n"));

        // Ctrl pressed and released before the click: Load again.
        QTest::keyPress(f.window.get(), Qt::Key_Control);
        QTest::keyRelease(f.window.get(), Qt::Key_Control, Qt::ControlModifier);
        // The title still holds the Save dialog's text from before, so the comparison below can
        // only pass if this dialog has set it.
        ModalAnswer cancel([&title](QWidget *box) {
            title = box->windowTitle();
            static_cast<QDialog *>(box)->reject();
        });
        QTest::mouseClick(f.control("cmdLoad"), Qt::LeftButton);
        QVERIFY(cancel.seen);
        QCOMPARE(title, QStringLiteral("Open Intel Hex File"));
        // Cancelling leaves the line as the save before it wrote it.
        QCOMPARE(f.status(), QStringLiteral("File Saved OK"));
    }

    // Kelvra's own long texts fit the status line, which keeps its size.
    void ownTextsFitTheStatusLine_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("text");
        QTest::newRow("load beyond FFFFh") << false << "Line 1: Extended Linear Address 0001 is beyond FFFFh";
        QTest::newRow("save an empty range") << true << "ERROR:Start 1FFF is above End 0000; nothing was saved.";
    }

    void ownTextsFitTheStatusLine()
    {
        QFETCH(bool, save);
        QFETCH(QString, text);
        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX8-A"));
        const QString file = f.dir.filePath(QStringLiteral("beyond.hex"));
        // The first record is an extended linear address of 0001, which puts what follows at
        // 10000h, one past FFFFh. For the row that saves, the file only has to exist, so that the
        // dialog asks about replacing it.
        writeFile(file, ":020000040001F9\r\n:00000001FF\r\n");
        QString title;
        ModalAnswer dialog(choosing(file, save ? QStringLiteral("Save Intel Hex File")
                                               : QStringLiteral("Open Intel Hex File"), &title));
        ModalAnswer replace(QMessageBox::Yes);
        if (save) {
            // setText alone does not leave the box, so the range check that would raise the end to
            // 1FFF does not run and the save meets the crossed range itself.
            f.control<QLineEdit>("txtStart")->setText(QStringLiteral("1FFF"));
            f.control<QLineEdit>("txtEnd")->setText(QStringLiteral("0000"));
            clickLoadWithCtrl(f);
        } else {
            QTest::mouseClick(f.control("cmdLoad"), Qt::LeftButton);
        }
        QCOMPARE(f.status(), text);
        auto *status = f.control<QLineEdit>("txtStatus");
        // The width that is left for text: the frame is taken off on both sides, and 4 pixels
        // more.
        const int room = status->width() - 2 * status->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 4;
        QVERIFY2(status->fontMetrics().horizontalAdvance(text) <= room, qPrintable(text));
    }

    // Save into a FIFO that nobody reads yet: the window keeps running, holds
    // its commands and says what it waits for, until a reader comes or Esc
    // gives the wait up. A reader that leaves before the end fails the save
    // (64 KB as a file are more than the pipe holds); it does not end the program.
    void saveIntoAFifo_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("readerTakes"); // bytes, -1 all of them, 0 no reader: Esc
        QTest::addColumn<QString>("status");
        // %1 stands for the FIFO's path, which is known only once the fixture exists.
        QTest::newRow("Esc gives up") << "000F" << 0 << "ERROR:Cannot write %1: the wait was given up";
        QTest::newRow("a reader comes") << "000F" << -1 << "File Saved OK";
        // Erased 64 KB make 4096 records of 45 characters and an end record of 13, 184333 bytes in
        // all, so the window is still writing when the reader leaves.
        QTest::newRow("the reader leaves early") << "FFFF" << 100 << "ERROR:Cannot write %1: Broken pipe";
    }

    void saveIntoAFifo()
    {
        QFETCH(QString, end);
        QFETCH(int, readerTakes);
        QFETCH(QString, status);
        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX64-A"));
        f.control<QLineEdit>("txtStart")->setText(QStringLiteral("0000"));
        f.control<QLineEdit>("txtEnd")->setText(end);
        const QByteArray fifo = makeFifo(f);
        // The window writes in this test, so the end that may have to be supplied is a reader.
        const FifoRescue rescue(fifo, false);
        FifoPeer reader;
        bool heldMeanwhile = false;
        WhenStatus waiting(f, QStringLiteral("Waiting for fifo.hex to be read; Esc gives up."), [&] {
            // Looked at before a reader or Esc ends the wait, as the commands come back after it.
            heldMeanwhile = commandsDisabled(f);
            if (readerTakes != 0)
                reader.read(fifo, readerTakes);
            else
                QTest::keyClick(f.window.get(), Qt::Key_Escape);
        });
        QString title;
        ModalAnswer save(choosing(QFile::decodeName(fifo), QStringLiteral("Save Intel Hex File"), &title));
        // The FIFO exists, so the file dialog asks about replacing it.
        ModalAnswer replace(QMessageBox::Yes);

        // Returns once the save has ended. The handler above runs meanwhile, from the event loop
        // that the window keeps going.
        clickLoadWithCtrl(f);

        QVERIFY(save.seen);
        QVERIFY(waiting.seen);
        QVERIFY(heldMeanwhile);
        // replace() leaves a text without %1 as it is, so the row that succeeds needs no case of
        // its own.
        QCOMPARE(f.status(), QString(status).replace(QStringLiteral("%1"), QFile::decodeName(fifo)));
        // Compared only for the reader that takes everything, as what the early one gets depends
        // on how the pipe was filled. The checksum is 00 because 10h and sixteen times FFh add up
        // to 1000h.
        if (readerTakes < 0)
            QCOMPARE(reader.received(), QByteArray(":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\r\n"
                                                   ":00000001FF\r\n"));
        QVERIFY(f.control("cmdLoad")->isEnabled());
        // A disabled button can't hold the focus, so the window has to give it back after the
        // wait.
        QCOMPARE(f.window->focusWidget(), f.control("cmdLoad"));
    }

    // Load from a FIFO that nobody writes to yet: the window keeps running
    // and holds its commands while it waits; a writer, Esc or Close ends the
    // wait. Close ends the program, so its row comes last.
    void loadFromAFifo_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("status"); // empty: the window has closed
        QTest::newRow("a writer comes") << "write" << "File Loaded OK";
        QTest::newRow("Esc gives up") << "Esc" << "Cannot read %1: the wait was given up";
        QTest::newRow("Close ends the program") << "Close" << "";
    }

    void loadFromAFifo()
    {
        QFETCH(QString, then);
        QFETCH(QString, status);
        FrmProgFixture f;
        f.selectPart(QStringLiteral("KX8-A"));
        const QByteArray fifo = makeFifo(f);
        // The window reads in this test, so the end that may have to be supplied is a writer.
        const FifoRescue rescue(fifo, true);
        FifoPeer writer;
        bool heldMeanwhile = false;
        WhenStatus waiting(f, QStringLiteral("Waiting for fifo.hex to be written; Esc gives up."), [&] {
            heldMeanwhile = commandsDisabled(f);
            if (then == QLatin1String("write"))
                writer.write(fifo, twoRecords);
            else if (then == QLatin1String("Esc"))
                QTest::keyClick(f.window.get(), Qt::Key_Escape);
            else
                QTest::mouseClick(f.control("cmdClose"), Qt::LeftButton);
        });
        QString title;
        ModalAnswer open(choosing(QFile::decodeName(fifo), QStringLiteral("Open Intel Hex File"), &title));

        QTest::mouseClick(f.control("cmdLoad"), Qt::LeftButton);

        QVERIFY(open.seen);
        QVERIFY(waiting.seen);
        QVERIFY(heldMeanwhile);
        // After Close there is no status or loaded file to compare; the row ends with the window
        // being hidden.
        if (status.isEmpty()) {
            QVERIFY(!f.window->isVisible());
            return;
        }
        QCOMPARE(f.status(), QString(status).replace(QStringLiteral("%1"), QFile::decodeName(fifo)));
        const bool loaded = then == QLatin1String("write");
        QCOMPARE(f.control<QLineEdit>("txtFile")->text(), loaded ? QStringLiteral("fifo.hex") : QString());
        // With the records loaded, address 1Fh holds 1Fh. After Esc it is still erased, so a wait
        // that was given up has changed nothing there.
        QCOMPARE(f.window->buffer()[0x1F], quint8(loaded ? 0x1F : 0xFF));
        QVERIFY(f.control("cmdLoad")->isEnabled());
        QCOMPARE(f.window->focusWidget(), f.control("cmdLoad"));
    }
};

QTEST_MAIN(TestFrmProgBuffer)
#include "tst_frmprogbuffer.moc"

/*
 * Checks readIdentification, readProtection and writeProtection against a simulated part,
 * comparing returned values, user messages and the exact command records sent after the init. A
 * write keeps a fixed order: value check, question, erase of status byte and boot vector,
 * programming of the status byte, then of the boot vector, then of the ticked security bits. The
 * tests bring in a failure, a refusal or a stop at points along that path and check what was still
 * sent. The answer to the question has to be set in the feedback before the write starts.
 */
#include "base/hexformat.h"
#include "operations/partinfo.h"
#include "operations/protectionwrite.h"
#include "tests/support/scaledclock.h"
#include "tests/support/simulatedpart.h"

#include <QTest>
#include <QTimer>

// Reading the identification and the protection settings of a simulated
// part, and writing the protection back, over a real pty.
class ProtectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identification();
    void identificationStopsAtFailedRead();

    void protectionRead_data();
    void protectionRead();
    void failedReadKeepsEarlierValues();
    void readAndWriteOnPacedLine();

    void write_data();
    void write();
    void writeDeclinedSendsNothing();
    void writeStopsAtFailedCommand();
    void valueAboveByteStopsBeforeErase();
    void writeWaitsTwoMinutesForTheErase();
    void abortNeverLeavesTheSettingsErased_data();
    void abortNeverLeavesTheSettingsErased();
};

namespace {

// Asks to stop as the question is answered Yes, as a Ctrl-C typed just then would.
class StopAtTheQuestion : public RecordingFeedback
{
public:
    // Keeps a reference to the link, which must therefore outlive this object.
    explicit StopAtTheQuestion(SerialLink &link) : m_link(link) {}
    bool confirm(const QString &, const QString &) override
    {
        // Set before returning, so the request is already pending when writeProtection goes on
        // after the Yes.
        m_link.AbortRequest = true;
        return true;
    }

private:
    SerialLink &m_link;
};

} // namespace

void ProtectionTest::identification()
{
    SimulatedPart part;
    const IdentificationRead read = readIdentification(part.context);

    QCOMPARE(read.result, OperationResult::Succeeded);
    QVERIFY2(read.text.startsWith(
                 QStringLiteral("Manufacturer ID: 15 (Vantrel)\nDevice ID1: C2\nDevice ID2: ")),
             qPrintable(read.text));
    // One ended line for each of the three read commands; the value of Device ID2 is left open.
    QCOMPARE(read.text.count(QLatin1Char('\n')), 3);
    QVERIFY(read.text.endsWith(QLatin1Char('\n')));
    QCOMPARE(part.feedback.lastStatus(), QStringLiteral("Part Info Read OK."));
    QCOMPARE(part.commandsAfterInit(),
             (QStringList{":020000050000F9", ":020000050001F8", ":020000050002F7"}));
}

void ProtectionTest::identificationStopsAtFailedRead()
{
    SimulatedPart part;
    // Counted after the init: the manufacturer ID is read, then the read of Device ID1 fails.
    part.failCommand(2);
    const IdentificationRead read = readIdentification(part.context);

    QCOMPARE(read.result, OperationResult::Failed);
    // One value had been read by then, yet no partial text is returned.
    QVERIFY(read.text.isEmpty());
    QCOMPARE(part.feedback.lastStatus(), QStringLiteral("Function Failed."));
    QCOMPARE(part.commandsAfterInit(), (QStringList{":020000050000F9", ":020000050001F8"}));
}

void ProtectionTest::protectionRead_data()
{
    QTest::addColumn<int>("security");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("vector");
    QTest::addColumn<QList<bool>>("bits");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QString>("vectorText");

    // A clear bit means programmed, and bits 1 to 3 of the security byte map to bits[0] to
    // bits[2]. FDh is 1111 1101, so of these just bit 1 is clear and the flags are true, false,
    // false; F1h is 1111 0001 and sets all three flags. The texts carry no leading zero: 0Ah
    // becomes A.
    QTest::newRow("nothing programmed") << 0xFF << 0xFF << 0xFF << QList<bool>{false, false, false}
                                        << "FF" << "FF";
    QTest::newRow("all bits, status 0") << 0x00 << 0x00 << 0xFC << QList<bool>{true, true, true}
                                        << "0" << "FC";
    QTest::newRow("unused bits set") << 0xF1 << 0x5A << 0x0A << QList<bool>{true, true, true}
                                     << "5A" << "A";
    QTest::newRow("bit 1 only") << 0xFD << 0x01 << 0x00 << QList<bool>{true, false, false} << "1"
                                << "0";
}

void ProtectionTest::protectionRead()
{
    QFETCH(int, security);
    QFETCH(int, status);
    QFETCH(int, vector);
    QFETCH(QList<bool>, bits);
    QFETCH(QString, statusText);
    QFETCH(QString, vectorText);

    SimulatedPart part;
    part.simulator.setProtection(quint8(security), quint8(status), quint8(vector));
    const ProtectionRead read = readProtection(part.context, ProtectionSettings{});

    QCOMPARE(read.result, OperationResult::Succeeded);
    QCOMPARE((QList<bool>{read.settings.bits[0], read.settings.bits[1], read.settings.bits[2]}), bits);
    QCOMPARE(read.settings.statusByte, statusText);
    QCOMPARE(read.settings.vector, vectorText);
    QCOMPARE(part.feedback.statuses.mid(part.feedback.statuses.indexOf("Init OK")),
             (QStringList{"Init OK", "Security Bits Read OK.", "Status Byte Read OK.",
                          "Boot Vector Read OK."}));
    QCOMPARE(part.commandsAfterInit(),
             (QStringList{":020000050700F2", ":020000050701F1", ":020000050702F0"}));
}

void ProtectionTest::failedReadKeepsEarlierValues()
{
    SimulatedPart part;
    part.simulator.setProtection(0x00, 0x5A, 0xFC);
    part.failCommand(2);
    ProtectionSettings before;
    // These differ from the 5Ah and FCh in the part, so the result shows which fields the read
    // replaced.
    before.statusByte = QStringLiteral("12");
    before.vector = QStringLiteral("34");

    const ProtectionRead read = readProtection(part.context, before);

    QCOMPARE(read.result, OperationResult::Failed);
    // The first read had succeeded, so its bits are taken over, while the two fields after it keep
    // the caller's 12 and 34.
    QCOMPARE((QList<bool>{read.settings.bits[0], read.settings.bits[1], read.settings.bits[2]}),
             (QList<bool>{true, true, true}));
    QCOMPARE(read.settings.statusByte, QStringLiteral("12"));
    QCOMPARE(read.settings.vector, QStringLiteral("34"));
    QCOMPARE(part.feedback.lastStatus(), QStringLiteral("Function Failed."));
    QCOMPARE(part.commandsAfterInit(), (QStringList{":020000050700F2", ":020000050701F1"}));
}

// On a real line the part's characters trickle in one by one; the line end
// after each status character must be taken whole or the next echo is spoilt.
void ProtectionTest::readAndWriteOnPacedLine()
{
    SimulatedPart part({.pace = true});
    part.simulator.setProtection(0xFD, 0x5A, 0xFC);
    const ProtectionRead read = readProtection(part.context, ProtectionSettings{});
    QCOMPARE(part.feedback.lastStatus(), QStringLiteral("Boot Vector Read OK."));
    QCOMPARE(read.settings.statusByte, QStringLiteral("5A"));

    part.feedback.answers = {true};
    ProtectionSettings settings = read.settings;
    // Bit 1 is already programmed in the part and left unticked here: unticked means that no
    // command is sent, not that the bit is cleared.
    settings.bits = {false, true, false};
    QCOMPARE(writeProtection(part.context, settings), OperationResult::Succeeded);
    QCOMPARE(part.feedback.lastStatus(), QStringLiteral("Security Bit 2 Programmed OK."));
    // FDh with bit 2 programmed as well: 1111 1101 becomes 1111 1001. Bit 1 survives, so the erase
    // within the write does not reset the security byte.
    QCOMPARE(part.simulator.securityByte(), quint8(0xF9));
}

void ProtectionTest::write_data()
{
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QString>("vectorText");
    QTest::addColumn<QList<bool>>("bits");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("lastStatus");
    QTest::addColumn<int>("security");

    // In the records, data 04 erases the status byte and the boot vector together, 06 00 and 06 01
    // program them, and 05 00 to 05 02 program security bits 1 to 3.
    QTest::newRow("no bit ticked")
        << "5A" << "FC" << QList<bool>{false, false, false}
        << QStringList{":0100000304F8", ":0300000306005A9A", ":030000030601FCF7"}
        << "Boot Vector Programmed OK." << 0xFF;
    // FFh with bits 1 and 3 programmed is 1111 0101, which is F5h; the record with 05 01 is absent
    // because bit 2 is not ticked.
    QTest::newRow("bits 1 and 3")
        << "FF" << "FF" << QList<bool>{true, false, true}
        << QStringList{":0100000304F8", ":030000030600FFF5", ":030000030601FFF4",
                       ":020000030500F6", ":020000030502F4"}
        << "Security Bit 3 Programmed OK." << 0xF5;
    // A single digit left by a read is asked about as it stands and sent as 0Ah.
    QTest::newRow("single digit")
        << "A" << "0" << QList<bool>{false, true, false}
        << QStringList{":0100000304F8", ":0300000306000AEA", ":03000003060100F3",
                       ":020000030501F5"}
        << "Security Bit 2 Programmed OK." << 0xFB;
}

void ProtectionTest::write()
{
    QFETCH(QString, statusText);
    QFETCH(QString, vectorText);
    QFETCH(QList<bool>, bits);
    QFETCH(QStringList, commands);
    QFETCH(QString, lastStatus);
    QFETCH(int, security);

    SimulatedPart part;
    part.feedback.answers = {true};
    ProtectionSettings settings;
    settings.statusByte = statusText;
    settings.vector = vectorText;
    settings.bits = {bits[0], bits[1], bits[2]};

    QCOMPARE(writeProtection(part.context, settings), OperationResult::Succeeded);
    // One question covers the whole write, and it names the status byte alone, as typed.
    QCOMPARE(part.feedback.questions,
             QStringList{"Status Byte Change Confirmation|The Status Byte will be ERASED and "
                         "Programmed to "
                         + statusText + "h\r\nIs this Value Correct?"});
    QCOMPARE(part.commandsAfterInit(), commands);
    QCOMPARE(part.feedback.lastStatus(), lastStatus);
    QCOMPARE(part.simulator.statusByte(), quint8(leadingHexValue(statusText)));
    QCOMPARE(part.simulator.bootVector(), quint8(leadingHexValue(vectorText)));
    QCOMPARE(part.simulator.securityByte(), quint8(security));
    QCOMPARE(part.link.CommTimeOut, 1);
}

void ProtectionTest::writeDeclinedSendsNothing()
{
    SimulatedPart part;
    part.feedback.answers = {false};
    QCOMPARE(writeProtection(part.context, ProtectionSettings{}), OperationResult::Failed);
    QCOMPARE(part.commandsAfterInit(), QStringList{});
    // The init comes before the question, so after a No its message is still the last status.
    QCOMPARE(part.feedback.lastStatus(), QStringLiteral("Init OK"));
}

void ProtectionTest::writeStopsAtFailedCommand()
{
    SimulatedPart part;
    part.feedback.answers = {true};
    // Command 1 is the erase and command 2 programs the status byte. Neither the boot vector nor
    // the three ticked bits may follow once that has failed.
    part.failCommand(2);
    ProtectionSettings settings;
    settings.bits = {true, true, true};

    QCOMPARE(writeProtection(part.context, settings), OperationResult::Failed);
    QCOMPARE(part.feedback.lastStatus(), QStringLiteral("Status Byte Program Failed."));
    QCOMPARE(part.commandsAfterInit(), (QStringList{":0100000304F8", ":030000030600FFF5"}));
    // The next operation waits the usual second per read.
    QCOMPARE(part.link.CommTimeOut, 1);
}

void ProtectionTest::valueAboveByteStopsBeforeErase()
{
    SimulatedPart part;
    part.feedback.answers = {true};
    ProtectionSettings settings;
    settings.vector = QStringLiteral("1FF"); // a box that never lost the focus

    QCOMPARE(writeProtection(part.context, settings), OperationResult::Failed);
    QCOMPARE(part.feedback.lastStatus(), QStringLiteral("Overflow"));
    // 1FFh is 511 and does not fit a byte. The check comes before the question, so nothing is
    // asked and the part keeps its old values.
    QCOMPARE(part.feedback.questions, QStringList{});
    QCOMPARE(part.commandsAfterInit(), QStringList{});
}

void ProtectionTest::writeWaitsTwoMinutesForTheErase()
{
    ScaledClock clock(20); // two minutes pass in six seconds
    SimulatedPart part({}, clock);
    part.feedback.answers = {true};
    // The erase command gets no answer, so the write has to wait until its time-out ends.
    part.muteCommand(1);

    const double start = clock.seconds();
    QCOMPARE(writeProtection(part.context, ProtectionSettings{}), OperationResult::Failed);
    const double waited = clock.seconds() - start;
    // These are seconds of the fast clock, so about 120 are expected. The bounds leave room
    // because 50 ms of real delay already count as one second.
    QVERIFY2(waited > 110 && waited < 200, qPrintable(QString::number(waited)));
    QCOMPARE(part.feedback.lastStatus(), QStringLiteral("Status/Boot Vector Erase Failed."));
    QCOMPARE(part.link.CommTimeOut, 1);
}

void ProtectionTest::abortNeverLeavesTheSettingsErased_data()
{
    QTest::addColumn<bool>("duringTheErase");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("vector");

    // Before the erase nothing is sent; once it is sent, the status byte and
    // the boot vector are programmed again first, and only the security bit
    // after them is left out.
    QTest::newRow("at the question") << false << QStringList{} << 0x11 << 0x22;
    QTest::newRow("during the erase")
        << true << QStringList{":0100000304F8", ":0300000306005A9A", ":030000030601FCF7"} << 0x5A
        << 0xFC;
}

void ProtectionTest::abortNeverLeavesTheSettingsErased()
{
    QFETCH(bool, duringTheErase);
    QFETCH(QStringList, commands);
    QFETCH(int, status);
    QFETCH(int, vector);

    SimulatedPart part({.eraseSeconds = 0.5});
    // 11h and 22h differ from the new 5Ah and FCh, so the end values tell an untouched part from a
    // reprogrammed one.
    part.simulator.setProtection(0xFF, 0x11, 0x22);
    StopAtTheQuestion stopAtTheQuestion(part.link);
    RecordingFeedback answersYes;
    answersYes.answers = {true};
    // This context takes the place of part.context, so the part's own feedback sees nothing of the
    // write. Both branches are lvalues sharing the base RecordingFeedback, so the conditional
    // yields a reference without a copy, and the overridden confirm is still the one called.
    DeviceContext context{part.link, duringTheErase ? answersYes : stopAtTheQuestion,
                                part.context.oscillator};
    // The erase lasts 0.5 s, so a stop after 200 ms falls inside it once the init and the question
    // are done. Had it come before the erase, no command would have been sent and the comparison
    // below would fail.
    if (duringTheErase)
        QTimer::singleShot(200, [&] { part.link.AbortRequest = true; });

    ProtectionSettings settings;
    settings.statusByte = QStringLiteral("5A");
    settings.vector = QStringLiteral("FC");
    // Bit 1 is ticked so that there is a command for the stop to leave out.
    settings.bits = {true, false, false};
    // Failed in both rows, even where the two bytes were programmed, because the requested
    // security bit is missing.
    QCOMPARE(writeProtection(context, settings), OperationResult::Failed);
    QCOMPARE(part.commandsAfterInit(), commands);
    QCOMPARE(part.simulator.statusByte(), quint8(status));
    QCOMPARE(part.simulator.bootVector(), quint8(vector));
    QCOMPARE(part.simulator.securityByte(), quint8(0xFF));
}

QTEST_GUILESS_MAIN(ProtectionTest)
#include "tst_protection.moc"

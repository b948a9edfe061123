/*
 * Checks the simulated boot loader by sending it Intel HEX style records over the host's own port
 * and link, then comparing the exact characters that come back. An accepted or refused record is
 * first echoed and then closed by a status: a point for success, an X for refusal, or data. Every
 * test builds its own simulator, so flash contents, protection bytes and faults don't carry over
 * from one test to the next. Tests that only need the final text use reply(), while those that
 * care about timing read the echo and the status in separate steps. Functions ending in _data fill
 * the table whose rows Qt Test feeds one by one to the function of the same name.
 */
#include "base/hexformat.h"
#include "base/kelvraerror.h"
#include "tests/sim/simline.h"

#include <QTest>

namespace {

// The addresses go out high byte first, so 0400 to 07FF becomes the data bytes 04 00 07 FF. The
// last byte chooses the action: 0 displays, 1 checks for blank, and 2 is refused. Callers append
// the carriage return themselves, because the simulator waits for it after this record type but
// doesn't echo it.
QString displayRecord(int start, int end, int function = 0)
{
    return buildRecord(0x04, 0, {start >> 8, start & 0xFF, end >> 8, end & 0xFF, function});
}

// For sixteen bytes the line is 39 characters: four of address, the equals sign, 32 hex digits and
// the line end. The tests that read with ReadPort(39) rely on that length.
QString displayLine(int address, const QByteArray &bytes)
{
    return Dec4Hex(address) + QLatin1Char('=') + QString::fromLatin1(bytes.toHex().toUpper()) + QStringLiteral("\r\n");
}

} // namespace

// The boot loader's answers, read through the host's own serial port and link.
class TestSimulator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The answer column leaves out the echo, which replyShapes() puts in front. A plain U is
    // answered by its echo alone, hence the empty answer.
    void replyShapes_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("answer"); // after the echo of `sent`

        QTest::newRow("U") << "U" << "";
        QTest::newRow("timing") << ":010000020BF2" << ".\r\n";
        QTest::newRow("manufacturer") << ":020000050000F9" << "15.\r\n";
        QTest::newRow("device ID1") << buildRecord(5, 0, {0, 1}) << "C2.\r\n";
        QTest::newRow("security bits") << buildRecord(5, 0, {7, 0}) << "FF.\r\n";
        QTest::newRow("status byte") << buildRecord(5, 0, {7, 1}) << "FF.\r\n";
        QTest::newRow("boot vector") << buildRecord(5, 0, {7, 2}) << "FF.\r\n";
        QTest::newRow("program data") << ":03000000020030CB" << ".\r\n";
        QTest::newRow("erase block") << ":020000030120DA" << ".\r\n";
        QTest::newRow("erase status and vector") << ":0100000304F8" << ".\r\n";
        QTest::newRow("security bit") << ":020000030500F6" << ".\r\n";
        QTest::newRow("program status byte") << ":030000030600FFF5" << ".\r\n";
        QTest::newRow("blank check") << displayRecord(0, 0xFFFF, 1) + "\r" << ".\r\n";
        // The bytes 02 and 05 add up to 07, so the right checksum is F9 and F8 is one too low.
        QTest::newRow("bad checksum") << ":020000050000F8" << "X\r\n";
        QTest::newRow("not hex") << ":0200000500G0F9" << "X\r\n";
        // The rows made with buildRecord() from here on have a valid checksum, so the X comes from
        // their type, sub-function, length or address and not from a damaged record.
        QTest::newRow("unknown record type") << buildRecord(6, 0, {0}) << "X\r\n";
        QTest::newRow("unknown sub-function") << buildRecord(3, 0, {7, 0}) << "X\r\n";
        QTest::newRow("unknown read") << buildRecord(5, 0, {0, 3}) << "X\r\n";
        QTest::newRow("security bit 4") << buildRecord(3, 0, {5, 3}) << "X\r\n";
        QTest::newRow("timing with two bytes") << buildRecord(2, 0, {11, 0}) << "X\r\n";
        QTest::newRow("display function 2") << displayRecord(0, 0xFF, 2) + "\r" << "X\r\n";
        // Only the first of the two bytes fits, at FFFF; the second would need address 10000, and
        // the record is refused rather than wrapped to 0000.
        QTest::newRow("program beyond FFFFh") << buildRecord(0, 0xFFFF, {1, 2}) << "X\r\n";
    }
    void replyShapes()
    {
        QFETCH(QString, sent);
        QFETCH(QString, answer);
        SimLine line;
        // The carriage return after display and blank-check records is not echoed.
        const QString echo = sent.endsWith(QLatin1Char('\r')) ? sent.chopped(1) : sent;
        QCOMPARE(line.reply(sent), echo + answer);
    }

    void noiseBetweenCommandsIsIgnored()
    {
        SimLine line;
        QCOMPARE(line.reply(QStringLiteral("\r\n#")), QString());
        QCOMPARE(line.reply(QStringLiteral("U")), QStringLiteral("U"));
        // The ignored characters are neither echoed nor kept in the list of commands.
        QCOMPARE(line.simulator.receivedCommands(), QStringList{"U"});
    }

    void aColonStartsTheRecordOver()
    {
        SimLine line;
        // The echo keeps the abandoned start, since characters are echoed as they arrive, but
        // there is just one status, for the record after the second colon. Its data byte 0B is the
        // 11 that fosc() returns.
        QCOMPARE(line.reply(QStringLiteral(":0100:010000020BF2")), QStringLiteral(":0100:010000020BF2.\r\n"));
        QCOMPARE(line.simulator.fosc(), 11);
    }

    // The second device ID is the flash size in KB as a hex byte: 16384 bytes are 16 KB, which
    // gives 10, and 65536 bytes give 40.
    void identificationFollowsTheSize_data()
    {
        QTest::addColumn<int>("flashSize");
        QTest::addColumn<QString>("deviceId2");
        QTest::newRow("8 KB") << 8192 << "08";
        QTest::newRow("16 KB") << 16384 << "10";
        QTest::newRow("32 KB") << 32768 << "20";
        QTest::newRow("64 KB") << 65536 << "40";
    }
    void identificationFollowsTheSize()
    {
        QFETCH(int, flashSize);
        QFETCH(QString, deviceId2);
        SimLine line({.flashSize = flashSize});
        const QString record = buildRecord(5, 0, {0, 2});
        QCOMPARE(line.reply(record), record + deviceId2 + ".\r\n");
        QCOMPARE(line.simulator.flash().size(), flashSize);
    }

    void programmingOnlyClearsBits()
    {
        SimLine line;
        line.simulator.setFlash(0x1230, QByteArray("\xF0\x0F", 2));
        const QString record = buildRecord(0, 0x1230, {0x3C, 0x3C, 0x00});
        QCOMPARE(line.reply(record), record + ".\r\n");
        // Each stored byte is the old one ANDed with the new: F0 and 3C give 30, 0F and 3C give
        // 0C, and the erased FF takes the 00 as it is. The FF on either side shows that the
        // neighbours weren't touched. The explicit length is needed because the literal contains a
        // zero byte.
        QCOMPARE(line.simulator.flash().mid(0x122F, 5), QByteArray("\xFF\x30\x0C\x00\xFF", 5));
    }

    void programmingBeyondThePartIsRefused()
    {
        SimLine line({.flashSize = 8192});
        // The part ends at 1FFF, so only the second byte falls outside. The record must be refused
        // as a whole, leaving the byte that would have fitted still erased.
        const QString record = buildRecord(0, 0x1FFF, {0x00, 0x00});
        QCOMPARE(line.reply(record), record + "X\r\n");
        QCOMPARE(line.simulator.flash().at(0x1FFF), char(0xFF));
    }

    void eraseSetsOnlyItsBlockAfterItsTime()
    {
        SimLine line({.flashSize = 16384, .eraseSeconds = 0.5});
        line.simulator.setFlash(0x0000, QByteArray(2, 0));
        line.simulator.setFlash(0x1FFF, QByteArray(2, 0)); // last of block 0, first of block 1
        const QString record = buildRecord(3, 0, {1, 0x00});
        // Reads exactly the echo, so that the next two checks run during the half second of
        // erasing: no status is waiting yet and the old zeros are still in flash. Reading the
        // status then waits for the erase to end.
        QCOMPARE(line.exchange(record, record.size()), record);
        QCOMPARE(line.port.bytesWaiting(), 0);
        QCOMPARE(line.simulator.flash().at(0), char(0));
        QCOMPARE(line.link.ReadPort(3), QStringLiteral(".\r\n"));
        QCOMPARE(line.simulator.flash().mid(0, 2), QByteArray(2, char(0xFF)));
        QCOMPARE(line.simulator.flash().mid(0x1FFF, 2), QByteArray("\xFF\x00", 2));
    }

    void eraseOfABlockThePartLacks()
    {
        SimLine line({.flashSize = 8192});
        // Code 20 stands for the block from 2000, which an 8 KB part doesn't have. Code 10 below
        // isn't the start of a block at all, and both get the same X.
        const QString record = buildRecord(3, 0, {1, 0x20});
        QCOMPARE(line.reply(record), record + "X\r\n");
        const QString unknownCode = buildRecord(3, 0, {1, 0x10});
        QCOMPARE(line.reply(unknownCode), unknownCode + "X\r\n");
    }

    void protectionCommands()
    {
        SimLine line;
        line.simulator.setProtection(0xFF, 0x12, 0x34);
        for (const QString &record : {buildRecord(3, 0, {6, 0, 0x5A}), buildRecord(3, 0, {6, 1, 0xFC}),
                                      buildRecord(3, 0, {5, 0}), buildRecord(3, 0, {5, 2})})
            QCOMPARE(line.reply(record), record + ".\r\n");
        // Programming these bytes can only clear bits, as in flash: 12 AND 5A stays 12, and 34 AND
        // FC stays 34. Storing the sent value instead would give 5A and FC.
        QCOMPARE(line.simulator.statusByte(), quint8(0x12 & 0x5A));
        QCOMPARE(line.simulator.bootVector(), quint8(0x34 & 0xFC));
        // Sub-functions 0 and 2 clear bits 1 and 3, one place above their number, so FF becomes
        // F5.
        QCOMPARE(line.simulator.securityByte(), quint8(0xFF & ~0x02 & ~0x08));
        const QString read = buildRecord(5, 0, {7, 0});
        QCOMPARE(line.reply(read), read + "F5.\r\n");

        const QString erase = QStringLiteral(":0100000304F8");
        QCOMPARE(line.reply(erase), erase + ".\r\n");
        QCOMPARE(line.simulator.statusByte(), quint8(0xFF));
        QCOMPARE(line.simulator.bootVector(), quint8(0xFF));
        QCOMPARE(line.simulator.securityByte(), quint8(0xF5)); // security bits are not erased
    }

    // The answer is the address of the first byte in the range that isn't FF, or a point if there
    // is none. Both ends of the range count.
    void blankCheck_data()
    {
        QTest::addColumn<int>("flashSize");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("answer");
        // The fixture programs 00h at 1A00h and at FFFFh (on the 64 KB part).
        QTest::newRow("first byte that is not blank") << 65536 << 0x0000 << 0xFFFF << "1A00\r\n";
        QTest::newRow("range ends before it") << 65536 << 0x0000 << 0x19FF << ".\r\n";
        QTest::newRow("range starts on it") << 65536 << 0x1A00 << 0x1A00 << "1A00\r\n";
        QTest::newRow("last address") << 65536 << 0x1A01 << 0xFFFF << "FFFF\r\n";
        QTest::newRow("start above end") << 65536 << 0x1B00 << 0x1A00 << ".\r\n";
        QTest::newRow("beyond the part is blank") << 8192 << 0x1B00 << 0xFFFF << ".\r\n";
    }
    void blankCheck()
    {
        QFETCH(int, flashSize);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, answer);
        SimLine line({.flashSize = flashSize});
        line.simulator.setFlash(0x1A00, QByteArray(1, 0));
        line.simulator.setFlash(0xFFFF, QByteArray(1, 0));
        const QString record = displayRecord(start, end, 1);
        QCOMPARE(line.reply(record + "\r"), record + answer);
    }

    void displayAnswersSixtyFourLines()
    {
        SimLine line;
        const QByteArray bytes = QByteArray::fromHex("0123456789ABCDEFFEDCBA9876543210");
        line.simulator.setFlash(0x0400, bytes);
        const QString record = displayRecord(0x0400, 0x07FF);
        // The two extra characters are the line end that a display sends after the echo and before
        // its first line; a blank check has no such line end.
        QCOMPARE(line.exchange(record + "\r", record.size() + 2), record + "\r\n");
        QCOMPARE(line.link.ReadPort(39), displayLine(0x0400, bytes));
        // 0400 to 07FF is 1024 bytes, or 64 lines of 16. The first was read above, so this loop
        // reads the other 63, and rest() then proves that nothing follows.
        for (int address = 0x0410; address < 0x0800; address += 16)
            QCOMPARE(line.link.ReadPort(39), displayLine(address, QByteArray(16, char(0xFF))));
        QCOMPARE(line.rest(), QString());
    }

    void displayStops_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("lastLine");
        QTest::newRow("at the end address") << 0x0000 << 0x0010 << 2 << 0x0010;
        // The 64th line starts 63 times 16 bytes after the first, at 03F0.
        QTest::newRow("after 64 lines") << 0x0000 << 0xFFFF << 64 << 0x03F0;
        // From FC18 to FFF8 there are 62 steps of 16, so 63 lines. The last one runs eight bytes
        // past FFFF, and these must read FF and not the zeros planted at 0000.
        QTest::newRow("at FFFFh, never wrapping") << 0xFC18 << 0xFFFF << 63 << 0xFFF8;
        QTest::newRow("end below start runs to FFFFh") << 0xFC10 << 0x000F << 63 << 0xFFF0;
    }
    // Lines are sent whole even when the end address falls inside them, so the last one is
    // compared with sixteen erased bytes. Its line end is cut off because the split has removed it
    // from the received lines.
    void displayStops()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, lines);
        QFETCH(int, lastLine);
        SimLine line;
        line.simulator.setFlash(0x0000, QByteArray(8, 0)); // a line that wrapped round would show these
        const QString record = displayRecord(start, end);
        const QString answer = line.reply(record + "\r");
        QVERIFY(answer.startsWith(record + "\r\n"));
        const QStringList received = answer.mid(record.size() + 2).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(received.size(), lines);
        QCOMPARE(received.last(), displayLine(lastLine, QByteArray(16, char(0xFF))).chopped(2));
    }

    void displayBeyondThePartReadsErased()
    {
        SimLine line({.flashSize = 8192});
        line.simulator.setFlash(0x1FF8, QByteArray(8, 0));
        const QString record = displayRecord(0x1FF8, 0x2007);
        QCOMPARE(line.reply(record + "\r"),
                 record + "\r\n" + displayLine(0x1FF8, QByteArray(8, 0) + QByteArray(8, char(0xFF))));
    }

    void xStopsADisplayTransfer()
    {
        // Pacing spreads the 64 lines out, so the X can arrive while the transfer is still
        // running.
        SimLine line({.pace = true});
        const QString record = displayRecord(0x0000, 0x03FF);
        QCOMPARE(line.exchange(record + "\r", record.size() + 2), record + "\r\n");
        QVERIFY(!line.link.ReadPort(39).isEmpty());
        line.link.write(QStringLiteral("X"));
        const QString rest = line.rest();
        // At most the line going out when the X arrived, and the one after it, are finished.
        QVERIFY2(rest.size() < 3 * 39, qPrintable(QStringLiteral("%1 characters after X").arg(rest.size())));
        // The extra parentheses keep the preprocessor from splitting the braced list at its comma
        // into two macro arguments.
        QCOMPARE(line.simulator.receivedCommands(), (QStringList{record, "X"}));
    }

    void receivedCommandsInOrder()
    {
        SimLine line;
        const QString display = displayRecord(0, 0xF);
        line.reply(QStringLiteral("U:010000020BF2") + display + "\rX");
        QCOMPARE(line.simulator.receivedCommands(), (QStringList{"U", ":010000020BF2", display, "X"}));
    }

    void pacedLineStillAnswersWhole()
    {
        SimLine line({.pace = true});
        const QString record = ":010000020BF2";
        QCOMPARE(line.exchange(record, record.size()), record);
        QCOMPARE(line.link.ReadPort(3), QStringLiteral(".\r\n"));
    }

    // Numbers after "-at" and "-after" count records from 1, and a U isn't counted. The number of
    // erase-fail is a block instead: with 1, block 0 still erases and block 1, code 20, gets the
    // X.
    void faults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("answer");
        const QString timing = ":010000020BF2";
        QTest::newRow("silent") << "silent" << "U" + timing << "";
        QTest::newRow("lowercase-echo") << "lowercase-echo" << ":020000030120DA" << ":020000030120da.\r\n";
        QTest::newRow("bad-u") << "bad-u" << "UU" << "??";
        QTest::newRow("bad-u-once") << "bad-u-once" << "UU" << "?U";
        QTest::newRow("fail-status") << "fail-status" << timing << timing + "X\r\n";
        QTest::newRow("fail-at") << "fail-at=2" << timing + timing + timing
                                 << timing + ".\r\n" + timing + "X\r\n" + timing + ".\r\n";
        // The muted record is still echoed and only its status is missing, whereas half-echo-at
        // stops after six characters and sends no status either.
        QTest::newRow("mute-at") << "mute-at=1" << timing + timing << timing + timing + ".\r\n";
        QTest::newRow("half-echo-at") << "half-echo-at=1" << timing + timing
                                      << timing.left(6) + timing + ".\r\n";
        QTest::newRow("noise-at") << "noise-at=1" << timing + timing
                                  << QString::fromLatin1("\x1B[2J\x07\xFF#\r\n\x1B[2J") + timing
                + ".\r\n";
        QTest::newRow("silent-after") << "silent-after=1" << timing + "U" + timing << timing + ".\r\n";
        QTest::newRow("no-line-end") << "no-line-end" << timing << timing + ".";
        QTest::newRow("noise") << "noise" << timing << "#" + timing + ".\r\n";
        QTest::newRow("lowercase-display") << "lowercase-display" << displayRecord(0, 0) + "\r"
                                           << displayRecord(0, 0) + "\r\n0000=" + QString(32, 'f') + "\r\n";
        QTest::newRow("bad-display-line") << "bad-display-line" << displayRecord(0, 0x10) + "\r"
                                          << displayRecord(0, 0x10) + "\r\n0000?" + QString(32, 'F') + "\r\n0010="
                                                 + QString(32, 'F') + "\r\n";
        QTest::newRow("erase-fail") << "erase-fail=1" << ":020000030100FA:020000030120DA"
                                    << ":020000030100FA.\r\n:020000030120DAX\r\n";
        QTest::newRow("erase-hang") << "erase-hang" << ":020000030120DA" << ":020000030120DA";
    }
    void faults()
    {
        QFETCH(QString, fault);
        QFETCH(QString, sent);
        QFETCH(QString, answer);
        SimLine line({.faults = {fault}});
        QCOMPARE(line.reply(sent), answer);
    }

    void setFaultsCountsRecordsAgain()
    {
        SimLine line;
        const QString timing = ":010000020BF2";
        QCOMPARE(line.reply(timing), timing + ".\r\n");
        // One record has already been answered, so fail-at=1 can only strike the next one if
        // setting the faults restarts the count. The record after that succeeds again.
        line.simulator.setFaults({QStringLiteral("fail-at=1")});
        QCOMPARE(line.reply(timing), timing + "X\r\n");
        QCOMPARE(line.reply(timing), timing + ".\r\n");
        line.simulator.setFaults({});
        QCOMPARE(line.reply(timing), timing + ".\r\n");
    }

    void displayDelayHoldsTheEcho()
    {
        SimLine line({.faults = {QStringLiteral("display-delay=0.6")}});
        const QString record = displayRecord(0, 0);
        line.link.write(record + "\r");
        QTest::qWait(300);
        // Halfway through the 0.6 s delay not even the echo may have arrived, so the delay holds
        // back the whole answer and not just the display lines.
        QCOMPARE(line.port.bytesWaiting(), 0);
        QCOMPARE(line.link.ReadPort(record.size() + 2), record + "\r\n");
        QCOMPARE(line.rest(), "0000=" + QString(32, 'F') + "\r\n");
    }

    void hangUpAfterRecords()
    {
        SimLine line({.faults = {QStringLiteral("hangup-after=1")}});
        const QString timing = ":010000020BF2";
        QCOMPARE(line.exchange(timing, timing.size() + 3), timing + ".\r\n");
        QTRY_VERIFY(line.simulator.hungUp());
        // The lost line may show up on the write or on the read, so both stand in the block that
        // must throw. Afterwards the port must be closed as well.
        QVERIFY_THROWS_EXCEPTION(KelvraError, {
            line.link.write(QStringLiteral("U"));
            line.link.ReadPort(1);
        });
        QVERIFY(!line.port.isOpen());
    }

    void unknownFaultsAreRefused()
    {
        QVERIFY_THROWS_EXCEPTION(KelvraError, Simulator({.faults = {QStringLiteral("sleepy")}}));
        Simulator sim;
        // Covers a missing number, a count of zero, a value given to a fault that takes none, a
        // block out of range and a delay that isn't a number.
        for (const char *bad : {"fail-at", "fail-at=0", "silent=1", "erase-fail=5", "display-delay=x"})
            QVERIFY_THROWS_EXCEPTION(KelvraError, sim.setFaults({QString::fromLatin1(bad)}));
    }

    void hostMayCloseAndReopen()
    {
        SimLine line;
        line.port.close();
        line.port.open();
        QCOMPARE(line.reply(QStringLiteral("U")), QStringLiteral("U"));
    }
};

// Runs the tests without a GUI application, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSimulator)
#include "tst_simulator.moc"

/*
 * Programs a simulated part through programFlash() and checks the records the part received, the
 * flash it ends up with, and the status, beeps and progress given to the feedback object.
 * programRecords() reduces the command log to addresses and sizes, so the splitting can be
 * compared without the data. The fault rows make the part misbehave at a chosen record and pin how
 * far programming got. The last test pairs programming that skips erased records with
 * verifyFlash() on the same part.
 */
#include "operations/programflash.h"
#include "operations/verifyflash.h"
#include "tests/support/scaledclock.h"
#include "tests/support/simulatedpart.h"

#include <QTest>

namespace {

// "AAAA:NN" for each program-data record: its address and byte count.
QStringList programRecords(const QStringList &commands)
{
    QStringList records;
    for (const QString &command : commands) {
        // After the colon come two digits of count, four of address and two of type:
        // ":03000000020030CB" gives "0000:03". Type 00 leaves out the timing record, and the colon
        // test leaves out commands that are not records.
        if (command.startsWith(QLatin1Char(':')) && command.mid(7, 2) == QLatin1String("00"))
            records.append(command.mid(3, 4) + QLatin1Char(':') + command.mid(1, 2));
    }
    return records;
}

// Searches from the end, as other statuses follow the progress texts, and returns the length of
// what comes after the prefix. -1 tells a missing text from one without dots.
int dotsOfLastProgressText(const QStringList &statuses)
{
    for (qsizetype i = statuses.size() - 1; i >= 0; --i) {
        if (statuses[i].startsWith(QLatin1String("Programming Flash")))
            return int(statuses[i].size() - QStringLiteral("Programming Flash").size());
    }
    return -1;
}

} // namespace

// Programming against a simulated part over a real pty.
class ProgramFlashTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wireRecord();
    void recordSplitting_data();
    void recordSplitting();
    void outcomes_data();
    void outcomes();
    void erasedRecordsLeftOut();
};

void ProgramFlashTest::wireRecord()
{
    SimulatedPart part;
    DataBuffer buffer;
    buffer[0] = 0x02;
    buffer[1] = 0x00;
    buffer[2] = 0x30;

    QCOMPARE(programFlash(part.context, buffer, {0x0000, 0x0002}), OperationResult::Succeeded);
    // 03 + 02 + 00 + 30 add up to 35h, which gives the checksum CBh.
    QCOMPARE(part.commandsAfterInit(), QStringList{":03000000020030CB"});
}

void ProgramFlashTest::recordSplitting_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("lastDots");

    QTest::newRow("one byte") << 0x0000 << 0x0000 << 1 << "0000:01" << "0000:01" << 0;
    QTest::newRow("two full records") << 0x0000 << 0x001F << 2 << "0000:10" << "0010:10" << 0;
    QTest::newRow("16 + 1") << 0x0000 << 0x0010 << 2 << "0000:10" << "0010:01" << 0;
    // Records are counted off from the start address, not aligned to 16: 0123h to 0135h is 19
    // bytes, sent as 16 and 3. In these rows the dots equal the high byte of the last record's
    // address, 01h for 0133h and FFh for FFF0h.
    QTest::newRow("unaligned start") << 0x0123 << 0x0135 << 2 << "0123:10" << "0133:03" << 1;
    QTest::newRow("whole 64 KB") << 0x0000 << 0xFFFF << 4096 << "0000:10" << "FFF0:10" << 255;
}

void ProgramFlashTest::recordSplitting()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, records);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(int, lastDots);

    SimulatedPart part;
    DataBuffer buffer;
    // address * 7 alone repeats every 256 bytes; the added page number makes neighbouring pages
    // differ, so data written one page off is noticed.
    for (int address = 0; address < DataBuffer::Size; ++address)
        buffer[address] = quint8(address * 7 + address / 256);

    QCOMPARE(programFlash(part.context, buffer, {start, end}), OperationResult::Succeeded);

    const QStringList sent = programRecords(part.commandsAfterInit());
    QCOMPARE(sent.size(), records);
    QCOMPARE(sent.first(), first);
    QCOMPARE(sent.last(), last);

    const QByteArray flash = part.simulator.flash();
    const QByteArray expected(reinterpret_cast<const char *>(buffer.bytes.data()) + start,
                              end - start + 1);
    QCOMPARE(flash.mid(start, end - start + 1), expected);
    // The buffer holds data outside the range too, so bytes sent from beyond either end would show
    // here.
    QCOMPARE(flash.left(start), QByteArray(start, char(0xFF)));
    QCOMPARE(flash.mid(end + 1), QByteArray(0xFFFF - end, char(0xFF)));

    QCOMPARE(part.feedback.lastStatus(), QStringLiteral("Flash Programming Successful."));
    QCOMPARE(dotsOfLastProgressText(part.feedback.statuses), lastDots);
    QCOMPARE(part.feedback.beeps, 1);
    QCOMPARE(part.feedback.lastProgress, qint64(end - start + 1));
    QCOMPARE(part.feedback.progressTotal, qint64(end - start + 1));
}

void ProgramFlashTest::outcomes_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<int>("recordsSent");
    QTest::addColumn<int>("bytesProgrammed");

    // Four records of 00h over 0000h to 003Fh; the part counts its timing
    // record as the first.
    const int failed = int(OperationResult::Failed);
    QTest::newRow("all confirmed")
        << QStringList{} << int(OperationResult::Succeeded) << "Flash Programming Successful."
        << 1 << 4 << 64;
    // The fourth record the part gets is the third with data: three are sent and the first two
    // programmed, 2 * 16 = 32 bytes.
    QTest::newRow("X for the third record")
        << QStringList{"fail-at=4"} << failed << "Flash Programming Failed." << 0 << 3 << 32;
    QTest::newRow("silent after the second echo")
        << QStringList{"mute-at=3"} << failed << "Flash Programming Failed." << 0 << 2 << 16;
    QTest::newRow("no line end after the status")
        << QStringList{"no-line-end"} << int(OperationResult::Succeeded)
        << "Flash Programming Successful." << 1 << 4 << 64;
    QTest::newRow("initialisation fails, still a beep")
        << QStringList{"silent"} << int(OperationResult::InitFailed)
        << "Comm Timeout. No Response from Part." << 1 << 0 << 0;
}

void ProgramFlashTest::outcomes()
{
    QFETCH(QStringList, faults);
    QFETCH(int, result);
    QFETCH(QString, status);
    QFETCH(int, beeps);
    QFETCH(int, recordsSent);
    QFETCH(int, bytesProgrammed);

    ScaledClock clock(10); // each one-second time-out passes in a tenth
    SimulatedPart part({}, clock);
    part.simulator.setFaults(faults);
    DataBuffer buffer;
    // 00h differs from the erased FFh, so the flash shows how many bytes were programmed.
    buffer.bytes.fill(0x00);

    QCOMPARE(int(programFlash(part.context, buffer, {0x0000, 0x003F})), result);
    QCOMPARE(part.feedback.lastStatus(), status);
    QCOMPARE(part.feedback.beeps, beeps);
    QCOMPARE(programRecords(part.simulator.receivedCommands()).size(), recordsSent);
    const QByteArray flash = part.simulator.flash();
    QCOMPARE(flash.left(bytesProgrammed), QByteArray(bytesProgrammed, '\0'));
    QCOMPARE(flash.mid(bytesProgrammed, 64 - bytesProgrammed),
             QByteArray(64 - bytesProgrammed, char(0xFF)));
}

// --skip-blank: a record of FFh bytes alone is left out; every other record,
// a short last one included, is sent. The verify that follows still checks the
// left-out bytes, so a part that was not erased there is caught.
void ProgramFlashTest::erasedRecordsLeftOut()
{
    SimulatedPart part;
    DataBuffer buffer;
    buffer[0x0005] = 0x12;       // record 0000 holds data
    buffer[0x0020] = 0xFE;       // record 0020 holds data; 0010 and 0030 are all FFh
    buffer[0x0040] = 0x34;       // the short last record, 0040 to 0042
    part.simulator.setFlash(0x0031, QByteArray(1, char(0x00))); // not erased there

    QCOMPARE(programFlash(part.context, buffer, {0x0000, 0x0042}, ErasedRecords::Skip),
             OperationResult::Succeeded);
    // The outer parentheses keep the commas of the list from splitting the macro's arguments.
    QCOMPARE(programRecords(part.commandsAfterInit()),
             (QStringList{"0000:10", "0020:10", "0040:03"}));
    // Progress counts the left-out bytes too: 43h is the 67 bytes of the range, of which only 16 +
    // 16 + 3 = 35 are sent.
    QCOMPARE(part.feedback.progressTotal, 0x43);
    QCOMPARE(part.feedback.lastProgress, 0x43);

    QCOMPARE(verifyFlash(part.context, buffer, {0x0000, 0x0042}), OperationResult::Failed);
    QVERIFY2(part.feedback.lastStatus().startsWith(QLatin1String("Failed at: 0031h")),
             qPrintable(part.feedback.lastStatus()));
}

QTEST_GUILESS_MAIN(ProgramFlashTest)
#include "tst_programflash.moc"

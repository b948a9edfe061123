#include "operations/blankcheck.h"
#include "operations/erasesequence.h"
#include "operations/partinfo.h"
#include "operations/programflash.h"
#include "operations/protectionwrite.h"
#include "operations/readflash.h"
#include "operations/verifyflash.h"
#include "tests/support/simulatedpart.h"
#include "tests/support/timeoutclock.h"

#include <QTest>

#include <functional>

namespace {

// The erase window with blocks 0 to 2 marked.
class MarkedBlocks : public EraseBlockView
{
public:
    bool isMarked(int block) const override { return block <= 2; }
    void startBlinking(int) override {}
    void stopBlinking() override {}
    void showErased(int) override {}
    void closeWindow() override {}
};

// One device operation as the matrix runs it.
struct Operation
{
    int halfWay;     // the record a fault hits, InitDevice's timing record counted as 1
    int interruptAt; // the record whose first answer taken brings Esc or Ctrl-C
    double waits;    // the time-outs on its longest way to a failure, in seconds
    bool display;    // a display transfer, given up with "X"
    std::function<OperationResult(SimulatedPart &)> run;
};

DataBuffer programImage()
{
    DataBuffer buffer;
    for (int address = 0; address <= 0xFF; ++address)
        buffer[address] = quint8(address * 7 + 3);
    return buffer;
}

const Operation &operation(const QString &name)
{
    // A 1 KB display block may wait three times for its echo, and then up to
    // a time-out for the line to go quiet. Each read may last half a second
    // beyond its time-out, which starts at a whole second.
    static const double displayWaits = 3 * 1.5 + 1;
    static const QMap<QString, Operation> operations = {
        {"program",
         {9, 9, 1.5, false,
          [](SimulatedPart &part) {
              return programFlash(part.context, programImage(), {0x0000, 0x00FF});
          }}},
        {"read",
         {3, 3, displayWaits, true,
          [](SimulatedPart &part) {
              DataBuffer buffer;
              return readFlash(part.context, buffer, {0x0000, 0x0BFF});
          }}},
        {"verify",
         {3, 3, displayWaits, true,
          [](SimulatedPart &part) { return verifyFlash(part.context, DataBuffer(), {0x0000, 0x0BFF}); }}},
        {"blank check",
         {2, 2, 10.5, false,
          [](SimulatedPart &part) {
              return blankCheck(part.context, {0x0000, 0xFFFF}) == BlankCheckResult::Failed
                  ? OperationResult::Failed
                  : OperationResult::Succeeded;
          }}},
        // Block 1 may take 115 s at 20 MHz.
        {"erase",
         {3, 3, 115.5, false,
          [](SimulatedPart &part) {
              MarkedBlocks view;
              return runEraseSequence(part.context, view);
          }}},
        // The interruption comes at the first security bit, once the status
        // byte and boot vector are back.
        {"protect write",
         {3, 5, 120.5, false,
          [](SimulatedPart &part) {
              part.feedback.answers = {true};
              ProtectionSettings settings;
              settings.bits = {true, true, false};
              settings.statusByte = QStringLiteral("A5");
              settings.vector = QStringLiteral("3C");
              return writeProtection(part.context, settings);
          }}},
        {"info",
         {3, 3, 1.5, false, [](SimulatedPart &part) { return readIdentification(part.context).result; }}},
    };
    return *operations.find(name);
}

// The simulated part's noise as a message shows it, for a record of length characters.
QString shownNoise(int length)
{
    static const QStringList shown = {"\\x1B", "[", "2", "J", "\\x07", "\\xFF", "#", "\\r", "\\n"};
    QString text;
    for (int i = 0; i < length; ++i)
        text += shown.at(i % shown.size());
    return text;
}

enum class Fault { HangUp, Noise, HalfEcho, Silence, Interruption };

} // namespace

// Every device operation against every way a line fails half-way: each ends
// with its own text within its time-out, leaves the port closed (after a
// hang-up) or usable, and the next operation works at once.
class FaultMatrixTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void faultEndsCleanly_data();
    void faultEndsCleanly();
    void lateLineFeedIsNoFault_data();
    void lateLineFeedIsNoFault();
};

void FaultMatrixTest::faultEndsCleanly_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("status"); // "{port}" is the port's name; a final "*" matches any rest

    const QString lost = QStringLiteral("Serial port {port} was lost: *");
    const QString errorLost = QStringLiteral("ERROR:") + lost;
    // Per operation, the texts for: a hang-up, noise instead of an echo, an
    // echo that stops half-way, silence after N records, an interruption.
    const QList<std::pair<QString, QStringList>> table = {
        {"program",
         {errorLost, "ERROR:Invalid Echo(2)->" + shownNoise(43), "Comm Timeout", "Comm Timeout",
          "Comm Timeout"}},
        {"read",
         {errorLost, "Timeout Receiving Echo.", "Timeout Receiving Echo.", "Timeout Receiving Echo.",
          "Timeout Reading Flash"}},
        {"verify",
         {errorLost, "Timeout Receiving Echo.", "Timeout Receiving Echo.", "Timeout Receiving Echo.",
          "Timeout Verifying Flash"}},
        // The blank check does not compare its echo: noise is taken for one.
        {"blank check",
         {errorLost, "Timeout: No Blank Check Answer from Part within 10 Seconds.",
          "Timeout Receiving Echo", "Timeout Receiving Echo",
          "Timeout: No Blank Check Answer from Part within 10 Seconds."}},
        {"erase",
         {"Block 1 Erase Failed.", "Block 1 Erase Failed.", "Block 1 Erase Failed.",
          "Block 1 Erase Failed.", "Block 1 Erase Failed."}},
        {"protect write",
         {"Status Byte Program Failed.", "Status Byte Program Failed.",
          "Status Byte Program Failed.", "Status Byte Program Failed.",
          "Security Bit 1 Programming Failed."}},
        {"info",
         {lost, "Invalid Echo->" + shownNoise(15), "Comm Timeout. No Echo from Part.",
          "Comm Timeout. No Echo from Part.", "Function Failed."}},
    };
    const QStringList faultNames = {"hang-up half-way", "noise instead of an echo",
                                    "echo stops half-way", "silence after N records",
                                    "interruption"};
    for (const auto &[name, texts] : table) {
        for (int fault = 0; fault < faultNames.size(); ++fault)
            QTest::addRow("%s, %s", qPrintable(name), qPrintable(faultNames.at(fault)))
                << name << fault << texts.at(fault);
    }
}

void FaultMatrixTest::faultEndsCleanly()
{
    QFETCH(QString, operation);
    QFETCH(int, fault);
    QFETCH(QString, status);
    const Operation &op = ::operation(operation);
    const auto kind = Fault(fault);

    SimulatorOptions options;
    const QString n = QString::number(op.halfWay);
    const QString before = QString::number(op.halfWay - 1);
    switch (kind) {
    case Fault::HangUp: options.faults = {"hangup-after=" + before}; break;
    case Fault::Noise: options.faults = {"noise-at=" + n}; break;
    case Fault::HalfEcho: options.faults = {"half-echo-at=" + n}; break;
    case Fault::Silence: options.faults = {"silent-after=" + before}; break;
    case Fault::Interruption: break;
    }
    TimeOutClock clock;
    SimulatedPart part(options, clock);
    clock.follow(part.link);
    int recordsSent = 0;
    part.link.setTrace([&](const QString &direction, const QString &text) {
        if (kind != Fault::Interruption)
            return;
        if (direction == QLatin1String(">") && text.startsWith(QLatin1Char(':')))
            ++recordsSent;
        else if (direction == QLatin1String("<") && recordsSent == op.interruptAt)
            part.link.AbortRequest = true; // as Esc or Ctrl-C while the part answers
    });

    const double start = clock.seconds();
    QCOMPARE(op.run(part), OperationResult::Failed);
    const double took = clock.seconds() - start;
    // The fast clock stretches the host's own milliseconds too: a tenth more,
    // and a second for the exchanges that went well.
    QVERIFY2(took <= op.waits * 1.1 + 1, qPrintable(QStringLiteral("took %1 s").arg(took)));

    status.replace(QLatin1String("{port}"), part.port.portName());
    const QString shown = part.feedback.lastStatus();
    if (status.endsWith(QLatin1Char('*')))
        QVERIFY2(shown.startsWith(status.chopped(1)), qPrintable(shown));
    else
        QCOMPARE(shown, status);
    QCOMPARE(part.feedback.commandStates.last(), true);
    QCOMPARE(part.link.CommTimeOut, 1);

    const bool hungUp = kind == Fault::HangUp;
    QCOMPARE(part.port.isOpen(), !hungUp);
    if (op.display && !hungUp)
        QTRY_COMPARE(part.simulator.receivedCommands().last(), QStringLiteral("X"));

    // The next operation, on a part that behaves again.
    part.simulator.setFaults({});
    part.link.setTrace({});
    const OperationResult next = op.run(part);
    if (hungUp) {
        QVERIFY(next != OperationResult::Succeeded);
        QCOMPARE(part.feedback.lastStatus(), QStringLiteral("ERROR: Comm Port not Available!"));
    } else {
        QCOMPARE(next, OperationResult::Succeeded);
    }
}

void FaultMatrixTest::lateLineFeedIsNoFault_data()
{
    QTest::addColumn<QString>("operation");
    for (const char *name : {"program", "read", "verify", "blank check", "erase", "protect write", "info"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The LF after each status character comes 16 ms after its CR, as a USB
// adapter's latency timer may split them: every operation still succeeds.
void FaultMatrixTest::lateLineFeedIsNoFault()
{
    QFETCH(QString, operation);
    SimulatorOptions options;
    options.faults = {QStringLiteral("late-lf=0.016")};
    SimulatedPart part(options);
    QCOMPARE(::operation(operation).run(part), OperationResult::Succeeded);
}

QTEST_GUILESS_MAIN(FaultMatrixTest)
#include "tst_faultmatrix.moc"

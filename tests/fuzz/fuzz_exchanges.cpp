// Every exchange with the part, answered by a scripted part whose answers
// are the fuzzed bytes. The input's first bytes choose the exchange and its
// arguments; the rest is the part's script (see scriptedpart.h).
//
// Whatever the part says, the exchange must end, must not crash, and must
// end a failure with a message. A success must be backed by what the part
// said: a read or verify by the lines it showed, a program by records that
// carried exactly the buffer's bytes over the range and nothing outside it.

#include "operations/blankcheck.h"
#include "operations/eraseblocks.h"
#include "operations/erasesequence.h"
#include "operations/partinfo.h"
#include "operations/programflash.h"
#include "operations/protectionwrite.h"
#include "operations/readflash.h"
#include "operations/verifyflash.h"
#include "protocol/hexio.h"
#include "protocol/initdevice.h"
#include "protocol/seriallink.h"
#include "tests/fuzz/fuzzcheck.h"
#include "tests/fuzz/scriptedpart.h"
#include "tests/support/recordingfeedback.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdint>
#include <memory>
#include <set>

namespace {

// The first input byte modulo ExchangeKinds picks the exchange, so 13 % 10 = 3 picks Read.
// Reordering or adding entries therefore changes what saved inputs run.
enum Exchange {
    Init,
    CommandExchange,
    Program,
    Read,
    Verify,
    Blank,
    Identification,
    ProtectionReadout,
    ProtectionWrite,
    Erase,
    ExchangeKinds
};

// Everything one input needs, built anew for each input so that no clock, record or status carries
// over to the next.
struct Run
{
    explicit Run(QByteArray input)
        : part(std::move(input)), link(part, part),
          context{link, feedback, Oscillator{QStringLiteral("20"), 20}}
    {
    }

    int takeWord() { return part.takeByte() << 8 | part.takeByte(); }

    // Members are built in the order declared: the link is handed the part, and the context is
    // handed the link and the feedback. Keep this order, or one of them is passed on before it is
    // constructed.
    ScriptedPart part;
    SerialLink link;
    RecordingFeedback feedback;
    DeviceContext context;
};

// The records of one type, in the order sent.
QList<ScriptedPart::Record> recordsOf(const ScriptedPart &part, int type)
{
    QList<ScriptedPart::Record> found;
    for (const ScriptedPart::Record &record : part.records) {
        if (record.type == type)
            found.append(record);
    }
    return found;
}

// Compares the buffer with the bytes the part is known to have shown. An address the host never
// asked for is in neither displayed nor unknown, so it fails here, which catches a success that
// skipped a piece of the range.
void requireShownRange(const ScriptedPart &part, const DataBuffer &buffer, const AddressRange &range,
                       const char *claim)
{
    for (int address = range.start; address <= range.end; ++address) {
        // The part's answer for this address was not in the exact shape of a display, so what the
        // host made of it cannot be judged.
        if (part.unknown.count(address))
            continue;
        const auto shown = part.displayed.find(address);
        require(shown != part.displayed.end() && shown->second == buffer[address], claim,
                QStringLiteral("at %1").arg(address, 4, 16, QLatin1Char('0')));
    }
}

// Rebuilds what the part would hold from the type 00 records and compares that with the buffer.
// Where records overlap, the later one counts, as it overwrites the earlier entry in the map.
void requireProgrammed(const ScriptedPart &part, const DataBuffer &buffer, const AddressRange &range)
{
    std::map<int, int> sent;
    const QList<ScriptedPart::Record> data = recordsOf(part, 0x00);
    for (const ScriptedPart::Record &record : data) {
        for (int n = 0; n < record.data.size(); ++n)
            sent[record.address + n] = record.data[n];
    }
    for (int address = range.start; address <= range.end; ++address) {
        const auto byte = sent.find(address);
        require(byte != sent.end() && byte->second == buffer[address],
                "a program success sent every byte of the range as it is in the buffer",
                QStringLiteral("at %1").arg(address, 4, 16, QLatin1Char('0')));
    }
    // The map is sorted by address, so its first and last keys are the lowest and highest bytes
    // written, and checking those two covers all the rest.
    require(!sent.empty() && sent.begin()->first >= range.start && sent.rbegin()->first <= range.end,
            "a program writes nothing outside its range");
    // This is a lower bound only: confirmations counts each '.' the part sent in the whole
    // exchange, including those that answered other records.
    require(part.confirmations >= data.size(), "every programmed record was confirmed");
}

// The security bits, status byte and vector, in the order they must be written.
QList<QList<int>> protectionCommands(const ProtectionSettings &settings)
{
    // With status byte 00, vector FC and bits 0 and 2 set, the list is {04}, {06,00,00},
    // {06,01,FC}, {05,00}, {05,02}. A bit that is not set adds no command.
    QList<QList<int>> commands = {{0x04},
                                  {0x06, 0x00, settings.statusByte.toInt(nullptr, 16)},
                                  {0x06, 0x01, settings.vector.toInt(nullptr, 16)}};
    for (int bit = 0; bit < 3; ++bit) {
        if (settings.bits[std::size_t(bit)])
            commands.append({0x05, bit});
    }
    return commands;
}

// Stands in for the erase window: it answers which blocks are marked and remembers what the
// sequence reports. As erased is a set, a block reported twice looks the same as one reported
// once.
class RecordingBlockView final : public EraseBlockView
{
public:
    explicit RecordingBlockView(int marks) : m_marks(marks) {}
    // Block n is bit n of the marks, so marks of 5 (binary 101) mean blocks 0 and 2.
    bool isMarked(int block) const override { return m_marks & (1 << block); }
    void startBlinking(int) override {}
    void stopBlinking() override {}
    void showErased(int block) override { erased.insert(block); }
    void closeWindow() override { closed = true; }

    std::set<int> erased;
    bool closed = false;

private:
    int m_marks;
};

// Draws the arguments from the script, runs one exchange and checks its success against what the
// part recorded. The order of the takeByte calls is the input format. Range and pattern are drawn
// even for exchanges that ignore them, so an exchange's own arguments start at input byte 6 in
// every case.
OperationResult runExchange(Run &run, Exchange exchange)
{
    ScriptedPart &part = run.part;
    DeviceContext &context = run.context;
    const int start = run.takeWord();
    // The range is never empty and spans at most 0x0C00 bytes. Near the top it is cut off: start
    // FF00h with an offset of 0BFFh would end at 10AFFh and becomes FF00h to FFFFh.
    const AddressRange range{start, std::min(start + run.takeWord() % 0x0C00, 0xFFFF)};
    // A buffer all FFh unless the input asks for a pattern, so that an erased
    // part's lines (the script's padding) can verify.
    DataBuffer buffer;
    // A step of 0 leaves the buffer as it is. Adding the high address byte makes pages differ:
    // with step 1, address 0002h holds 02h but 0102h holds 03h, so data placed a page off is
    // noticed.
    if (const int step = part.takeByte()) {
        for (int address = 0; address < DataBuffer::Size; ++address)
            buffer[address] = quint8(address * step + (address >> 8));
    }

    switch (exchange) {
    case Init: {
        const bool ready = InitDevice(context.link, context.feedback, context.oscillator);
        require(!ready || part.confirmations >= 1, "InitDevice succeeds on a confirmed timing record");
        return ready ? OperationResult::Succeeded : OperationResult::Failed;
    }
    case CommandExchange: {
        // An odd byte gives type 05, an even one type 03.
        const int type = part.takeByte() & 1 ? 0x05 : 0x03;
        const int ff = part.takeByte(), ss = part.takeByte(), dd = part.takeByte();
        const bool wantsData = part.takeByte() & 1;
        QString rr = wantsData ? QStringLiteral("R") : QString();
        // FFh is turned into -1, so HEXIO never gets FFh as this argument here. rr goes both ways:
        // it enters as the request "R" and is expected to come back as the byte read.
        const QString answer = HEXIO(context.link, type, ff, ss, dd == 0xFF ? -1 : dd, rr);
        require(!answer.isEmpty(), "HEXIO always gives a result text");
        if (answer != QLatin1String("OK")) {
            // HEXIO is not given the feedback, so its fault text is passed on here; otherwise the
            // check for a failure message at the end of the run would find none.
            context.feedback.status(answer);
            return OperationResult::Failed;
        }
        static const QRegularExpression byte(QStringLiteral("^[0-9A-Fa-f]{2}$"));
        require(!wantsData || byte.match(rr).hasMatch(), "a read that succeeded brought a byte", rr);
        return OperationResult::Succeeded;
    }
    case Program: {
        const OperationResult result = programFlash(context, buffer, range);
        if (result == OperationResult::Succeeded)
            requireProgrammed(part, buffer, range);
        return result;
    }
    case Read: {
        // The copy is compared whatever the result, because a read that fails halfway must not
        // touch the bytes outside its range either.
        const DataBuffer before = buffer;
        const OperationResult result = readFlash(context, buffer, range);
        for (int address = 0; address < DataBuffer::Size; ++address) {
            if (address < range.start || address > range.end)
                require(buffer[address] == before[address], "a read keeps the bytes outside its range");
        }
        if (result == OperationResult::Succeeded)
            requireShownRange(part, buffer, range, "a read success holds the bytes the part showed");
        return result;
    }
    case Verify: {
        const OperationResult result = verifyFlash(context, buffer, range);
        if (result == OperationResult::Succeeded)
            requireShownRange(part, buffer, range, "a verify success means the part showed the buffer");
        return result;
    }
    case Blank: {
        const BlankCheckResult result = blankCheck(context, range);
        require(result != BlankCheckResult::Blank || part.confirmations >= 1,
                "a blank verdict was confirmed by the part");
        // A part found not blank is still an exchange that ran to its end. Only Failed has to end
        // on a failure message.
        return result == BlankCheckResult::Failed ? OperationResult::Failed
                                                  : OperationResult::Succeeded;
    }
    case Identification: {
        const IdentificationRead read = readIdentification(context);
        if (read.result == OperationResult::Succeeded) {
            static const QRegularExpression shape(
                QStringLiteral("^Manufacturer ID: [0-9A-Fa-f]{2}( \\(Vantrel\\))?\n"
                               "Device ID1: [0-9A-Fa-f]{2}\nDevice ID2: [0-9A-Fa-f]{2}\n$"));
            require(shape.match(read.text).hasMatch(), "each identification is two hex digits",
                    read.text);
        }
        return read.result;
    }
    // Only the result is used, so this exchange is judged by ending without a crash and by its
    // failure message, not by the settings it read.
    case ProtectionReadout:
        return readProtection(context, ProtectionSettings{}).result;
    case ProtectionWrite: {
        ProtectionSettings settings;
        const int bits = part.takeByte();
        for (int bit = 0; bit < 3; ++bit)
            settings.bits[std::size_t(bit)] = bits & (1 << bit);
        settings.statusByte = checkedByteText(QString::number(part.takeByte(), 16));
        settings.vector = checkedByteText(QString::number(part.takeByte(), 16));
        run.feedback.answers = {true};
        const OperationResult result = writeProtection(context, settings);
        if (result == OperationResult::Succeeded) {
            // Takes in every type 03 record of the exchange, so an extra, repeated or misplaced
            // one makes the lists differ.
            QList<QList<int>> sent;
            for (const ScriptedPart::Record &record : recordsOf(part, 0x03))
                sent.append(record.data);
            require(sent == protectionCommands(settings),
                    "a protection write sent its commands in order, each once");
        }
        return result;
    }
    case Erase: {
        // Gives a frequency from 1 to 40, never 0.
        context.oscillator.fosc = quint8(1 + part.takeByte() % 40);
        // The marks run from 1 to 31, which is every choice among blocks 0 to 4 except none: byte
        // 0 marks block 0 alone, byte 30 marks all five.
        RecordingBlockView view(1 + part.takeByte() % 0x1F); // at least one block
        const OperationResult result = runEraseSequence(context, view);
        require(view.closed, "the erase window closes on every way out");
        if (result == OperationResult::Succeeded) {
            std::set<int> marked;
            for (const EraseBlock &block : eraseBlocks()) {
                if (view.isMarked(block.number))
                    marked.insert(block.number);
            }
            require(view.erased == marked, "an erase success erased exactly the marked blocks");
        }
        return result;
    }
    // Not reachable through the modulo in the caller. Listing it instead of a default lets the
    // compiler warn when a new exchange has no case.
    case ExchangeKinds:
        break;
    }
    return OperationResult::Failed;
}

} // namespace

// Runs once, before the first input. The application is static because it must outlive every run
// and a process may have only one.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The link lets events run while it waits.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

// An empty input is valid too: takeByte then gives 0, which selects Init with a part that stays
// silent.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Run run(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const auto exchange = Exchange(run.part.takeByte() % ExchangeKinds);
    const OperationResult result = runExchange(run, exchange);

    const RecordingFeedback &feedback = run.feedback;
    // For a person rerunning one input: what the exchange said.
    static const bool verbose = qEnvironmentVariableIsSet("KELVRA_FUZZ_VERBOSE");
    if (verbose)
        std::fprintf(stderr, "exchange %d: %s\n", int(exchange),
                     qPrintable(feedback.statuses.join(QLatin1String(" | "))));
    // The list stays empty when an exchange never switched the commands, and then there is nothing
    // to check.
    if (!feedback.commandStates.isEmpty())
        require(feedback.commandStates.last(), "the commands are enabled again at the end");
    // An empty last status counts as sounding like success, so a failure that says nothing is
    // caught here as well.
    if (result != OperationResult::Succeeded)
        require(!soundsLikeSuccessOrProgress(feedback.lastStatus()),
                "a failure ends on a message that says so", feedback.statuses.join('\n'));
    return 0;
}

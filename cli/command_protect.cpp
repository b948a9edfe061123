/*
 * Implements the protect command, which reads a part's security bits, status byte and boot vector,
 * or programs them with --write. protectOperation turns the parsed options into a BoardOperation
 * and reports bad usage by throwing CliError, before any operation exists. runProtect passes that
 * operation to runOnSession, and the registration at the end carries protectOperation itself as
 * well. Both operation classes hold const values and have a const run method, so one board's run
 * changes nothing in the operation that another board's run would see.
 */
#include "base/hexformat.h"
#include "cli/clisession.h"
#include "cli/command.h"
#include "cli/jsonresults.h"
#include "cli/productionfront.h"
#include "operations/partinfo.h"
#include "operations/protectionwrite.h"

#include <QRegularExpression>

namespace {

// These names are shared by the registration below and by the lookups with isSet() and value(),
// which must agree on the spelling.
const QString writeOption = QStringLiteral("write");
const QString statusOption = QStringLiteral("status");
const QString vectorOption = QStringLiteral("vector");
const QString bitsOption = QStringLiteral("bits");

// A byte typed on the command line: one or two hex digits. The focus-loss
// check of the desktop program would quietly turn anything else into FF;
// here a typing error is refused before it reaches the part.
QString byteOption(const CliSession &session, const QString &option)
{
    // Without this test value() would give an empty text, and the pattern below would complain
    // about a byte that nobody typed.
    if (!session.parser().isSet(option))
        throw CliError(CliExit::usage, QStringLiteral("protect --write needs --%1 HH.").arg(option));
    // Static, so the pattern is built on the first call and reused for the second byte.
    static const QRegularExpression hexByte(QStringLiteral("^[0-9A-Fa-f]{1,2}$"));
    const QString text = session.parser().value(option);
    if (!hexByte.match(text).hasMatch())
        throw CliError(CliExit::usage,
                       QStringLiteral("--%1 takes a byte of one or two hex digits, not '%2'.")
                           .arg(option, text));
    return checkedByteText(text);
}

// --bits 1,3: the security bits to program.
std::array<bool, 3> bitsOptionValue(const CliSession &session)
{
    // Index 0 holds security bit 1, so "1,3" becomes {true, false, true}.
    std::array<bool, 3> bits{};
    // No --bits means that no security bit is asked for; the status byte and vector are still
    // written.
    if (!session.parser().isSet(bitsOption))
        return bits;
    // split() keeps empty parts, so "1,,3" has an empty item, which toInt() rejects below.
    for (const QString &item : session.parser().value(bitsOption).split(QLatin1Char(','))) {
        bool isNumber = false;
        // Trimming lets a quoted list have spaces, as in "1, 3".
        const int bit = item.trimmed().toInt(&isNumber);
        if (!isNumber || bit < 1 || bit > 3)
            throw CliError(CliExit::usage,
                           QStringLiteral("--bits takes security bit numbers 1 to 3 separated by "
                                          "commas, not '%1'.")
                               .arg(item));
        // Naming a bit twice sets the same element again, so "2,2" equals "2".
        bits[std::size_t(bit - 1)] = true;
    }
    return bits;
}

// The protection read, as its JSON line: the programmed security bits by number.
QByteArray protectionLine(const QString &board, const ProtectionSettings &settings)
{
    // Holds the numbers of the set bits, not three flags: {true, false, true} gives 1 and 3, and
    // no set bit gives an empty list.
    QList<QByteArray> bits;
    for (std::size_t bit = 0; bit < settings.bits.size(); ++bit) {
        if (settings.bits[bit])
            bits.append(jsonText(int(bit + 1)));
    }
    // Vector and status take the same conversion as in the text output of the read operation, so
    // both forms show the same digits.
    return jsonLine("protection", {{"board", jsonText(board)},
                                   {"vector", jsonText(Dec2Hex(leadingHexValue(settings.vector)))},
                                   {"status", jsonText(Dec2Hex(leadingHexValue(settings.statusByte)))},
                                   {"security_bits", jsonArray(bits)},
                                   {"security", jsonText(securityDescription(settings.bits))}});
}

// Reads the protection settings and prints them to the board's own output, as one JSON line or as
// three lines of text.
class ProtectionReadOperation final : public BoardOperation
{
public:
    explicit ProtectionReadOperation(bool json) : m_json(json) {}

    QString name() const override { return QStringLiteral("protect"); }

    int run(BoardWork &board) const override
    {
        const ProtectionRead read = readProtection(board.device(), ProtectionSettings{});
        // Leaves before anything is printed, so a failed read puts no settings in the results.
        if (read.result != OperationResult::Succeeded)
            return CliExit::failed;
        if (m_json) {
            board.out() << protectionLine(board.boardName(), read.settings);
            return CliExit::ok;
        }
        board.out() << "Vector: " << Dec2Hex(leadingHexValue(read.settings.vector)) << '\n'
                    << "Status: " << Dec2Hex(leadingHexValue(read.settings.statusByte)) << '\n'
                    << "Security: " << securityDescription(read.settings.bits) << '\n';
        return CliExit::ok;
    }

private:
    const bool m_json;
};

// Programs the settings it was built with. A write that does not succeed ends in one of three
// ways: settings lost, question declined, or plain failure.
class ProtectionWriteOperation final : public BoardOperation
{
public:
    explicit ProtectionWriteOperation(ProtectionSettings settings) : m_settings(std::move(settings)) {}

    QString name() const override { return QStringLiteral("protect"); }

    int run(BoardWork &board) const override
    {
        // Stays empty unless writeProtection has a loss to report; the text then opens the error
        // message.
        QString lostReason;
        if (writeProtection(board.device(), m_settings, &lostReason) == OperationResult::Succeeded)
            return CliExit::ok;
        // Tested before declined(), so that lost settings are what the user hears about, together
        // with the advice to run the write again.
        if (!lostReason.isEmpty())
            throw CliError(CliExit::failed, lostReason + QLatin1Char(' ')
                                                + protectionLostText(QStringLiteral("run protect --write again")));
        // A No to the question is no failure of the part.
        if (board.declined())
            throw CliError(CliExit::failed, QStringLiteral("Nothing was written."));
        return CliExit::failed;
    }

private:
    const ProtectionSettings m_settings;
};

// Collects the three settings, then makes sure the question can be answered. Status is checked
// before vector, so when both are missing the message names --status.
std::shared_ptr<const BoardOperation> writeOperation(CliSession &session)
{
    ProtectionSettings settings;
    settings.statusByte = byteOption(session, statusOption);
    settings.vector = byteOption(session, vectorOption);
    settings.bits = bitsOptionValue(session);
    // Without a way to confirm, the command stops here as bad usage, before a board is touched.
    if (!session.feedback().canConfirm())
        throw CliError(CliExit::usage,
                       QStringLiteral("protect --write erases the status byte and boot vector; "
                                      "confirm with --yes when there is no terminal to ask on."));
    // The boards' jobs run at once, with nobody to answer each board's question.
    if (namesSeveralBoards(session.parser()) && !session.parser().isSet(QStringLiteral("yes")))
        throw CliError(CliExit::usage, QStringLiteral("protect --write on several boards asks no question on "
                                                      "each: confirm with --yes."));
    return std::make_shared<ProtectionWriteOperation>(settings);
}

std::shared_ptr<const BoardOperation> protectOperation(CliSession &session)
{
    if (session.parser().isSet(writeOption))
        return writeOperation(session);
    // A value given without --write is refused, not ignored: "protect --status 00" would otherwise
    // print a reading and could pass for a write.
    for (const QString &option : {statusOption, vectorOption, bitsOption}) {
        if (session.parser().isSet(option))
            throw CliError(CliExit::usage, QStringLiteral("--%1 needs --write.").arg(option));
    }
    return std::make_shared<ProtectionReadOperation>(wantsJson(session));
}

// The temporary shared_ptr lives to the end of the full expression, so the dereferenced operation
// exists until runOnSession returns.
int runProtect(CliSession &session)
{
    return runOnSession(session, *protectOperation(session));
}

// Must stay below the option names: objects at namespace scope in one file are initialised in
// order of definition, and this one copies those strings. The 0 allows no positional argument, and
// the false after it says that --part is not required.
const CliCommandRegistration protect({
    QStringLiteral("protect"),
    QStringLiteral("protect [--write --status HH --vector HH [--bits LIST]]"),
    QStringLiteral("Read the security bits, status byte and boot vector; --write programs them "
                   "(asks first unless --yes)."),
    {
        {writeOption, QStringLiteral("protect: program the protection settings.")},
        {statusOption, QStringLiteral("protect --write: the status byte."), QStringLiteral("HH")},
        {vectorOption, QStringLiteral("protect --write: the boot vector."), QStringLiteral("HH")},
        {bitsOption, QStringLiteral("protect --write: security bits to program, 1 to 3."),
         QStringLiteral("LIST")},
    },
    runProtect,
    cliDeviceOptions | CliShared::Questions,
    0,
    false,
    protectOperation,
});

} // namespace

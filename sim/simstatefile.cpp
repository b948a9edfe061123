/*
 * Carries a simulated part's state from one run to the next: the constructor loads the file into
 * the simulator, and save() writes it back when something has changed. m_kept is the state last
 * loaded or written, and the comparison with it decides whether save() touches the disk. The
 * simulator is held by reference and must outlive this object. Failures are thrown as KelvraError.
 */
#include "sim/simstatefile.h"

#include "base/filename.h"
#include "base/hexformat.h"
#include "base/kelvraerror.h"
#include "files/inputfile.h"
#include "files/outputfile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace {

const QString formatKey = QStringLiteral("format");
const QString formatName = QStringLiteral("kelvra-sim part");
const QString flashSizeKey = QStringLiteral("flash_size");
const QString flashKey = QStringLiteral("flash");
const QString securityKey = QStringLiteral("security");
const QString statusKey = QStringLiteral("status");
const QString vectorKey = QStringLiteral("vector");

// stateOf() reads this text back, so the two must change together. The flash size is written
// beside the flash so that a shortened flash is noticed on loading.
QByteArray stateText(const PartState &state)
{
    const QJsonObject object{{formatKey, formatName},
                             {flashSizeKey, int(state.flash.size())},
                             {securityKey, Dec2Hex(state.security)},
                             {statusKey, Dec2Hex(state.status)},
                             {vectorKey, Dec2Hex(state.vector)},
                             {flashKey, QString::fromLatin1(state.flash.toBase64())}};
    return QJsonDocument(object).toJson();
}

std::optional<quint8> hexByte(const QJsonValue &value)
{
    const QString text = value.toString();
    bool ok = false;
    const uint byte = text.toUInt(&ok, 16);
    // The length check refuses "5" and "1FF"; two digits never exceed 255, so the cast loses
    // nothing. A value that is not a string gives empty text and fails too.
    if (!ok || text.size() != 2)
        return std::nullopt;
    return quint8(byte);
}

// The part the text holds; none when it holds no simulated part.
std::optional<PartState> stateOf(const QByteArray &text)
{
    // Text that is not JSON gives an empty object, which the format check then refuses.
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    if (object.value(formatKey).toString() != formatName)
        return std::nullopt;
    const auto security = hexByte(object.value(securityKey));
    const auto status = hexByte(object.value(statusKey));
    const auto vector = hexByte(object.value(vectorKey));
    // By default the decoder skips invalid characters, which would shift the bytes after them;
    // here they make the decoding fail.
    const auto flash = QByteArray::fromBase64Encoding(object.value(flashKey).toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    // A missing size reads as -1, which no flash matches. A size of 8192 with 8191 decoded bytes
    // is refused.
    if (!security || !status || !vector || !flash
        || flash.decoded.size() != object.value(flashSizeKey).toInt(-1))
        return std::nullopt;
    return PartState{*flash, *security, *status, *vector};
}

} // namespace

SimStateFile::SimStateFile(const QString &path, Simulator &simulator)
    : m_path(path), m_simulator(simulator), m_kept(simulator.state())
{
    const QString shown = FileName::shown(path);
    QFile file(path);
    // m_kept stays the simulator's initial state, so save() first creates the file once the part
    // differs from that.
    if (!file.exists())
        return;
    // A FIFO would hold the start until something wrote to it.
    if (const QString irregular = irregularFile(path); !irregular.isEmpty())
        throw KelvraError(QStringLiteral("Cannot read the simulated part's state: %1").arg(irregular));
    if (!file.open(QIODevice::ReadOnly))
        throw KelvraError(QStringLiteral("Cannot read the simulated part's state %1: %2").arg(shown, file.errorString()));
    const std::optional<PartState> state = stateOf(file.readAll());
    if (!state)
        throw KelvraError(QStringLiteral("%1 holds no simulated part's state").arg(shown));
    // Checked before setState(), so a refused file leaves the simulator as it was.
    if (state->flash.size() != m_kept.flash.size())
        throw KelvraError(QStringLiteral("%1 holds a simulated part of %2 bytes of flash, not of the %3 of "
                                         "this one; give the --part it was made with")
                              .arg(shown)
                              .arg(state->flash.size())
                              .arg(m_kept.flash.size()));
    m_simulator.setState(*state);
    m_kept = *state;
}

void SimStateFile::save()
{
    const PartState state = m_simulator.state();
    if (state == m_kept)
        return;
    OutputFile file(m_path);
    if (!file.open() || !file.commit(stateText(state)))
        throw KelvraError(QStringLiteral("Cannot write the simulated part's state %1: %2")
                              .arg(file.shownName(), file.errorString()));
    // Reached only after a successful commit; after a failed one the state still differs from
    // m_kept and the next save() tries again.
    m_kept = state;
}

/*
 * Reads a part's identification and protection bytes over the link and turns them into text and
 * settings. Both public reads run their steps inside runDeviceOperation and fetch one byte at a
 * time through readByte, which reports its own failure, so a step that fails only has to return
 * false. Identification is handed over only when all three bytes have arrived, whereas protection
 * values are stored one by one as they come.
 */
#include "operations/partinfo.h"

#include "base/devicetext.h"
#include "base/feedback.h"
#include "base/hexformat.h"
#include "protocol/hexio.h"

namespace {

// The read commands of record type 05: ff, ss; the part answers one data byte.
struct ReadCommand
{
    int ff;
    int ss;
};

constexpr ReadCommand manufacturerId{0x00, 0x00};
constexpr ReadCommand deviceId1{0x00, 0x01};
constexpr ReadCommand deviceId2{0x00, 0x02};
constexpr ReadCommand securityBits{0x07, 0x00};
constexpr ReadCommand statusByte{0x07, 0x01};
constexpr ReadCommand bootVector{0x07, 0x02};

// Security bits 1 to 3 in the byte the part sends.
constexpr std::array<int, 3> securityMasks{0x02, 0x04, 0x08};

// One read; on failure its text goes to the status line and value stays empty.
bool readByte(DeviceContext &context, ReadCommand command, QString &value)
{
    // rr goes into HEXIO and is taken as the part's characters only when the answer is OK; any
    // other answer is itself the text to show.
    QString rr = QStringLiteral("R");
    const QString answer = HEXIO(context.link, 0x05, command.ff, command.ss, -1, rr);
    if (answer != QLatin1String("OK")) {
        context.feedback.status(answer);
        return false;
    }
    value = rr;
    return true;
}

// A byte as the boxes show it after a read: upper-case hex without leading zeros.
QString boxText(int value)
{
    return QString::number(value, 16).toUpper();
}

} // namespace

QString identificationText(const QString &manufacturer, const QString &deviceId1,
                           const QString &deviceId2)
{
    QString text = QStringLiteral("Manufacturer ID: ") + escapedDeviceText(manufacturer);
    // The characters are compared as received, before escaping, so only exactly 15 adds the name.
    if (manufacturer == QLatin1String("15"))
        text += QStringLiteral(" (Vantrel)");
    text += QStringLiteral("\nDevice ID1: ") + escapedDeviceText(deviceId1);
    text += QStringLiteral("\nDevice ID2: ") + escapedDeviceText(deviceId2) + QLatin1Char('\n');
    return text;
}

QString securityDescription(const std::array<bool, 3> &bits)
{
    // A true bit selects the restriction: true, false, false gives No Part Programming, Allow Part
    // Read, Allow MOVX.
    return (bits[0] ? QStringLiteral("No Part Programming,  ")
                    : QStringLiteral("Allow Part Programming,  "))
        + (bits[1] ? QStringLiteral("No Part Read, ") : QStringLiteral("Allow Part Read, "))
        + (bits[2] ? QStringLiteral("No MOVX") : QStringLiteral("Allow MOVX"));
}

IdentificationRead readIdentification(DeviceContext &context,
                                      const std::function<void(const QString &text)> &showRead)
{
    IdentificationRead read;
    read.result = runDeviceOperation(context, ErrorText::Prefixed, [&] {
        PartIdentification ids;
        if (!readByte(context, manufacturerId, ids.manufacturer)
            || !readByte(context, deviceId1, ids.deviceId1) || !readByte(context, deviceId2, ids.deviceId2))
            return false;
        read.text = identificationText(ids.manufacturer, ids.deviceId1, ids.deviceId2);
        read.identification = ids;
        context.feedback.status(QStringLiteral("Part Info Read OK."));
        // read.result is not yet set here, since the operation is still running; the callback gets
        // the text alone.
        if (showRead)
            showRead(read.text);
        return true;
    });
    return read;
}

ProtectionRead readProtection(DeviceContext &context, const ProtectionSettings &current)
{
    ProtectionRead read{OperationResult::Failed, current};
    // An alias into read, so each value stored below survives a later return false.
    ProtectionSettings &settings = read.settings;
    read.result = runDeviceOperation(context, ErrorText::Prefixed, [&] {
        QString value;
        if (!readByte(context, securityBits, value))
            return false;
        const int security = leadingHexValue(value);
        // A bit that reads 0 counts as programmed, so the test is inverted: 0Ah has 02h and 08h
        // set and 04h clear, which gives false, true, false.
        for (std::size_t bit = 0; bit < securityMasks.size(); ++bit)
            settings.bits[bit] = (security & securityMasks[bit]) == 0;
        context.feedback.status(QStringLiteral("Security Bits Read OK."));

        if (!readByte(context, statusByte, value))
            return false;
        settings.statusByte = boxText(leadingHexValue(value));
        context.feedback.status(QStringLiteral("Status Byte Read OK."));

        if (!readByte(context, bootVector, value))
            return false;
        settings.vector = boxText(leadingHexValue(value));
        context.feedback.status(QStringLiteral("Boot Vector Read OK."));
        return true;
    });
    return read;
}

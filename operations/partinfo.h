#pragma once

#include "operations/deviceoperation.h"

#include <QString>

#include <array>
#include <functional>

// The Misc frame's protection controls: the three security-bit boxes (ticked
// means the bit is programmed, it reads 0) and the status byte and boot vector
// as the boxes show them.
struct ProtectionSettings
{
    std::array<bool, 3> bits{}; // chkBit1, chkBit2, chkBit3
    QString statusByte = QStringLiteral("FF"); // txtStByte
    QString vector = QStringLiteral("FF");     // txtVector
};

// The three lines of the "Part Information" box, each ending in "\n", from the
// characters the part sent for each identification.
// Those characters are shown escaped.
QString identificationText(const QString &manufacturer, const QString &deviceId1,
                           const QString &deviceId2);

// What a click on a security-bit box puts on the status line.
QString securityDescription(const std::array<bool, 3> &bits);

// The characters the part sent for each identification.
struct PartIdentification
{
    QString manufacturer;
    QString deviceId1;
    QString deviceId2;
};

struct IdentificationRead
{
    OperationResult result = OperationResult::Failed;
    QString text; // the box text when the read succeeded
    PartIdentification identification; // when the read succeeded
};

// The title of the box that shows the identification: OK only, no icon.
inline constexpr char partInformationTitle[] = "Part Information";

// Ctrl+Read: the manufacturer and both device identifications. The caller
// shows the text (the main window in its "Part Information" box, the command
// line on stdout) once the read has succeeded: showRead, when given, shows it
// while the operation still holds the commands disabled.
IdentificationRead readIdentification(DeviceContext &context,
                                      const std::function<void(const QString &text)> &showRead = {});

struct ProtectionRead
{
    OperationResult result = OperationResult::Failed;
    ProtectionSettings settings;
};

// Read: the security bits, the status byte and the boot vector, in this order.
// A failing read stops the rest; what the earlier reads gave replaces the
// matching values of current, the others stay as they were.
ProtectionRead readProtection(DeviceContext &context, const ProtectionSettings &current);

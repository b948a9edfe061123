/*
 * Builds the fixed parts list from a number and a size each; the other fields are shared. The
 * order counts: PartsTable puts the first entry in slot 1.
 */
#include "catalogue/chiprecord.h"

QList<ChipRecord> builtInParts()
{
    // Size is in bytes: 64 kilobytes become 65536, one of the four sizes that PartsTable accepts
    // when it reads the table back.
    auto part = [](const char *number, int kilobytes) {
        return ChipRecord{QString::fromLatin1(number),
                          QStringLiteral("%1K Flash Micro").arg(kilobytes),
                          QStringLiteral("F1"),
                          kilobytes * 1024,
                          false,
                          true,
                          true,
                          40};
    };
    return {part("KX8-A", 8),   part("KX8-B", 8),   part("KX16-A", 16), part("KX16-B", 16),
            part("KX32-A", 32), part("KX32-B", 32), part("KX64-A", 64)};
}

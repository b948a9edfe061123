/*
 * Fills a fixed notice with the program's name and KELVRA_VERSION, which must be a string literal
 * for QStringLiteral.
 */
#include "base/versiontext.h"

QString versionText(const QString &program)
{
    return QStringLiteral("%1 %2\n"
                          "Copyright (c) 2026 Kelvra Developers\n"
                          "Released under the MIT License, with no warranty; see its text for the terms.\n")
        .arg(program, QStringLiteral(KELVRA_VERSION));
}

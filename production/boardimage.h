#pragma once

#include "base/databuffer.h"
#include "production/productionjob.h"

#include <QByteArray>
#include <QString>

#include <optional>

// One board's own copy of the job's image: with a serial number, the
// number's bytes laid in at the serial's place and the range grown to
// cover them.
struct BoardImage
{
    DataBuffer bytes;
    AddressRange range;
    // The SHA-256 of the board's bytes over its range with a serial number,
    // else the image file's own.
    QByteArray sha256;
};

BoardImage boardImage(const ProductionJob &job, std::optional<quint64> serial);

// Whether the serial's place holds image bytes other than FFh, which the
// number then overwrites on every board.
bool serialOverlapsImage(const ProductionJob &job);

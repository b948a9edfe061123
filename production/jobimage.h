#pragma once

#include "image/databuffer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// A job's image as a station loads it once, before its first board: an Intel
// HEX file, or raw bytes from 0000 for a .bin name, cut to the part's end.
struct JobImage
{
    std::shared_ptr<const DataBuffer> bytes; // none when the load failed
    AddressRange range;                      // the span the file filled
    QByteArray sha256;                       // of the file's bytes
    QString error;                           // why the load failed
    QStringList notices;                     // what the load had to say (data beyond the part)
};

JobImage loadJobImage(const QString &file, int chipEnd);

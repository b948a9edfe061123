#pragma once

#include "sim/simulator.h"

#include <QString>

// A simulated part kept in a file from one run to the next: its flash,
// security bits, status byte and boot vector, so that what one run programs
// the next can verify. The file is a small JSON object: the flash size, the
// three bytes as hex and the flash in base64.
class SimStateFile
{
public:
    // Puts the part the file holds on the simulator's line, when the file
    // exists; a missing file leaves the simulator's erased part. Throws
    // KelvraError when the file cannot be read, holds no simulated part, or
    // holds one of another flash size.
    SimStateFile(const QString &path, Simulator &simulator);

    // Writes the simulator's part to the file when it is no longer the part
    // the file gave (or, without a file, an erased one): whole, through a
    // temporary file that then takes the file's place. Throws KelvraError
    // when it cannot be written.
    void save();

private:
    QString m_path;
    Simulator &m_simulator;
    PartState m_kept;
};

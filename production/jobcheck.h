#pragma once

#include "production/productionjob.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the check of a job before its start found: ok (0) or the exit status
// and reason to refuse the job with, and notices to show once before the
// first board.
struct JobCheck
{
    int status = 0;
    QString error;
    QStringList notices;
    std::optional<quint64> nextSerial; // with serial numbers: the number the next board takes, as it was

    // Refuses the job: sets the status and reason, and returns itself.
    JobCheck &refuse(int exitStatus, const QString &reason);
};

// The refusal of a block erase on a part that has none; empty when it has.
QString blockEraseRefusal(const ChipRecord &part);

// What the job says of itself that forbids it: no board, a block erase the
// part lacks, serial numbers on another operation than program, or a serial
// number that does not fit its bytes or the part. Nothing is opened.
JobCheck checkJob(const ProductionJob &job, int boards);

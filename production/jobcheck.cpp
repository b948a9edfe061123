/*
 * Decides from a job's settings alone whether it may start. checkJob() runs through its tests in
 * order and returns at the first refusal, while a notice leaves the status at 0 and the job
 * allowed.
 */
#include "production/jobcheck.h"

#include "production/boardimage.h"
#include "production/jobexit.h"

JobCheck &JobCheck::refuse(int exitStatus, const QString &reason)
{
    status = exitStatus;
    error = reason;
    return *this;
}

QString blockEraseRefusal(const ChipRecord &part)
{
    return part.hasBlockErase() ? QString() : QStringLiteral("%1 has no block erase.").arg(part.Number);
}

JobCheck checkJob(const ProductionJob &job, int boards)
{
    JobCheck check;
    if (boards == 0)
        return check.refuse(JobExit::usage, QStringLiteral("The job names no board: give at least one port."));
    if (job.erase || job.operation == JobOperation::Erase) {
        if (const QString refusal = blockEraseRefusal(job.part); !refusal.isEmpty())
            return check.refuse(JobExit::usage, refusal);
    }
    const SerialSettings &serial = job.serial;
    // Without serial numbers the job is accepted here, as the remaining tests concern nothing
    // else.
    if (!serial.enabled())
        return check;
    if (job.operation != JobOperation::Program)
        return check.refuse(JobExit::usage, QStringLiteral("Serial numbers are for program only."));
    // The upper limit depends on the format, and the message calls the units digits for Ascii and
    // bytes otherwise.
    if (serial.bytes < 1 || serial.bytes > maxSerialBytes(serial.format))
        return check.refuse(JobExit::usage,
                            QStringLiteral("A serial number of format %1 takes 1 to %2 %3, not %4.")
                                .arg(serialFormatName(serial.format))
                                .arg(maxSerialBytes(serial.format))
                                .arg(serial.format == SerialFormat::Ascii ? QStringLiteral("digits")
                                                                          : QStringLiteral("bytes"))
                                .arg(serial.bytes));
    // A number may end on the part's last byte: with a Size of 2048, 4 bytes at 2044 give 2048 and
    // pass, while 4 bytes at 2045 are refused as 07FDh beyond 7FFh.
    if (serial.at < 0 || serial.at + serial.bytes > job.part.Size)
        return check.refuse(JobExit::usage,
                            QStringLiteral("The serial number's %1 bytes at %2h go beyond the end of %3 (%4h).")
                                .arg(serial.bytes)
                                .arg(QString::number(serial.at, 16).toUpper().rightJustified(4, QLatin1Char('0')))
                                .arg(job.part.Number)
                                .arg(QString::number(job.part.Size - 1, 16).toUpper()));
    // An overlap is no refusal, since the serial number takes precedence over the image's bytes
    // there.
    if (serialOverlapsImage(job))
        check.notices.append(QStringLiteral("The image holds bytes other than FFh where the serial "
                                            "number goes; every board gets its number there instead."));
    return check;
}

/*
 * Turns an accepted job file into the job a station repeats, and loads the image that job programs
 * or verifies. The part and the image path are filled in first, because the load works on the job
 * itself. When the load fails, the result carries a status and an error but no job, so a caller
 * has to test for the job before using it.
 */
#include "production/stationjob.h"

#include "base/feedback.h"
#include "base/filename.h"
#include "base/oscillator.h"
#include "catalogue/partstable.h"
#include "files/inputfile.h"
#include "production/baudoption.h"
#include "production/jobexit.h"
#include "production/jobimage.h"
#include "production/serialformat.h"

#include <QSysInfo>

namespace {

// The load's last status (its failure text) and its notices.
class LoadFeedback : public Feedback
{
public:
    // Each status overwrites the one before, so after a failed load the text left here is the
    // final one.
    void status(const QString &text) override { lastStatus = text; }
    void beep() override {}
    void notice(const QString &, const QString &text, Icon) override { notices << text; }
    // Nobody is there to ask during the load, so every question is answered with no.
    bool confirm(const QString &, const QString &) override { return false; }

    QString lastStatus;
    QStringList notices;
};

} // namespace

StationJob stationJob(const JobFile &file, const PartsTable &parts)
{
    StationJob loaded;
    ProductionJob job;
    // Any word other than "program" selects Verify, so only that exact word leads to writing a
    // part.
    job.operation = file.operation == QLatin1String("program") ? JobOperation::Program : JobOperation::Verify;
    job.part = parts.ReadChipArray(parts.find(file.part));
    job.imageFile = file.image;
    QString error;
    if (!loadStationImage(job, error, loaded.notices)) {
        loaded.status = JobExit::fileError;
        loaded.error = QStringLiteral("The job file %1 is refused: [job] image: %2")
                           .arg(FileName::shown(file.fileName), error);
        return loaded;
    }
    // Needs the part chosen above, whose highest frequency is the limit passed to the check.
    const OscillatorCheck osc = CalcFosc(file.osc, job.part.MaxFreq);
    job.osc = {osc.text, osc.fosc};
    if (!file.baud.isEmpty())
        job.baudRates = BaudOption::ratesToTry(file.baud);
    job.ports = file.ports;
    job.erase = file.erase;
    job.skipBlank = file.skipBlank;
    job.logFile = file.log;
    if (const auto &line = file.line) {
        job.line.conninfo = line->database;
        job.line.station = line->station.isEmpty() ? QSysInfo::machineHostName() : line->station;
    }
    job.labels = file.labels;
    job.count = file.count;
    job.lot = file.lot;
    job.operatorName = file.operatorName;
    // Filled by position, so the order must follow the fields of StationChoices.
    loaded.choices = {file.ask.contains(QLatin1String("lot")), file.ask.contains(QLatin1String("operator")),
                      file.beep, file.confirm.contains(QLatin1String("reload")),
                      file.confirm.contains(QLatin1String("quit"))};
    if (const auto &serial = file.serial) {
        job.serial.file = serial->file;
        job.serial.counter = serial->counter;
        // Read as hexadecimal: "1F0" gives 496.
        job.serial.at = serial->at.toInt(nullptr, 16);
        // Without the keys, the job's own defaults.
        if (!serial->bytes.isEmpty())
            job.serial.bytes = serial->bytes.toInt();
        // The optional is read without a test, so the name must be one that serialFormatNamed
        // knows.
        if (!serial->format.isEmpty())
            job.serial.format = *serialFormatNamed(serial->format);
        job.serial.reuseFailed = serial->reuseFailed;
    }
    job.repeat = true;
    loaded.job = std::move(job);
    return loaded;
}

bool loadStationImage(ProductionJob &job, QString &error, QStringList &notices)
{
    // The job file named a regular file, but it may have been replaced since.
    error = irregularFile(job.imageFile);
    if (!error.isEmpty())
        return false;
    LoadFeedback feedback;
    const bool loaded = loadJobImage(job, job.imageFile, feedback);
    // Replaces the caller's list whether or not the load succeeded; a file refused before the load
    // leaves it untouched.
    notices = feedback.notices;
    if (!loaded)
        error = feedback.lastStatus;
    return loaded;
}

#pragma once

#include "production/jobfile.h"
#include "production/productionjob.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the station window alone makes of a job file.
struct StationChoices
{
    bool askLot = false;       // at every Start
    bool askOperator = false;
    std::optional<bool> beep;  // a sound for every FAIL; none: as the station's setting says
    bool confirmReload = false; // asked before the image is reloaded
    bool confirmQuit = false;   // asked before the running station is closed
};

// The production job of a job file that readJobFile accepted, for a station:
// the hands-free loop on every port, its image loaded once. Refused with the
// image's key when the image does not load.
struct StationJob
{
    std::optional<ProductionJob> job;
    StationChoices choices;
    int status = 0;
    QString error;
    QStringList notices; // what the image's load had to say
};
StationJob stationJob(const JobFile &file, const PartsTable &parts);

// Loads the job's image file (again) into job, as loadJobImage does. False
// with the reason in error when it does not load; what the load had to say
// (data beyond the part) goes to notices.
bool loadStationImage(ProductionJob &job, QString &error, QStringList &notices);

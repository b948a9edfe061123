#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class PartsTable;

// A station's job as its job file writes it: an INI file, each value read as its text (IniTexts),
//
//   [job]
//   name=Controller board rev C
//   image=firmware.hex
//   part=KX16-A
//   osc=11.0592
//   ports=/dev/ttyUSB0, /dev/ttyUSB1
//   labels=Fixture 1, Fixture 2
//   count=50
//   ask=lot, operator
//   ...
//   [serial]
//   file=serial.txt          (or, on a line: counter=main)
//   at=3FF0
//   [line]
//   database=host=line4.example dbname=kelvra user=station7
//   station=station7
//
// Each key carries the value of kelvra-cli's option of the same name, as that
// option takes it; the file names (image, log, serial file) are taken from
// the job file's folder unless they are absolute. The values are kept as
// written once checked; every front end fills its production job from them
// (stationJob), and kelvra-cli lays its line's options over that job.
struct JobFile
{
    // The most boards a job runs: the station's grid holds 16 tiles.
    static constexpr int maxPorts = 16;

    // The optional [line] group: the line of stations the job belongs to.
    struct Line
    {
        QString database;    // --line's connection string; never with a password
        QString station;     // empty: the host name
    };

    // The optional [serial] group: one serial number per board, for program.
    struct Serial
    {
        QString file;        // the counter file, its folder resolved
        QString counter;     // or the line's counter; one of the two
        QString at;          // the hex address of the number's first byte
        QString bytes;       // empty: the default
        QString format;      // empty: the default
        bool reuseFailed = false;
    };

    QString fileName;        // the job file as given
    QString name;            // the job's name; the job file's own name without one
    QString operation;       // "program" or "verify"
    QString image;           // the image file, its folder resolved
    QString part;            // the part number as the parts table spells it
    QString osc;             // MHz, as written
    QString baud;            // as written; empty: the default rate
    QStringList ports;       // the device of each board, as --port takes it; 1 to maxPorts, each once
    bool erase = false;      // program: erase the blocks the image touches first
    bool skipBlank = false;  // program: leave out the records that are all FFh
    QString log;             // the production log, its folder resolved; empty for none
    // What the station shows, asks and counts.
    QStringList labels;      // the tiles' names, one per port; empty: the ports' names
    int count = 0;           // the batch: the station stops once this many boards passed; 0 for no end
    QString lot;             // written into every log line; empty for none
    QString operatorName;
    QStringList ask;         // "lot", "operator": asked for at every Start
    std::optional<bool> beep; // a sound for every FAIL; none: as the station's setting says
    QStringList confirm;     // "reload", "quit": asked before the image is reloaded, or the
                             // running station is closed
    std::optional<Serial> serial;
    std::optional<Line> line;
};

// A job file read whole, or refused whole: the status to end with (2 for a
// value that is wrong, 3 for a file that cannot be read) and the reason,
// which names the group and the key.
struct JobFileReading
{
    std::optional<JobFile> job;
    int status = 0;
    QString error;
};

// Reads and checks every key of the job file; the part must be in the table.
JobFileReading readJobFile(const QString &fileName, const PartsTable &parts);

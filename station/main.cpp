// kelvra-station: the station window of a production line, on a job file.

#include "base/filename.h"
#include "base/versiontext.h"
#include "catalogue/partstable.h"
#include "files/settingsstore.h"
#include "production/stationjob.h"
#include "protocol/portmap.h"
#include "runtime/interruption.h"
#include "station/stationcommandline.h"
#include "station/stationwindow.h"
#include "widgets/windowapplication.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QTextStream>

namespace {

// The job of a job file, ready for the station: read, checked, its image
// loaded and Com1..Com4 taken through the settings store's "Ports".
struct OpenedJob
{
    QString name;
    StationJob station;
};

OpenedJob openJob(SettingsStore &settings, const QString &jobFile)
{
    PartsTable parts;
    const QString partsNotice = parts.LoadParts(settings);
    if (!partsNotice.isEmpty())
        QTextStream(stderr) << "kelvra-station: " << partsNotice << '\n';
    OpenedJob opened;
    const JobFileReading reading = readJobFile(jobFile, parts);
    if (!reading.job) {
        opened.station.status = reading.status;
        opened.station.error = reading.error;
        return opened;
    }
    opened.name = reading.job->name;
    opened.station = stationJob(*reading.job, parts);
    if (!partsNotice.isEmpty())
        opened.station.notices.prepend(partsNotice);
    if (opened.station.job) {
        for (QString &port : opened.station.job->ports) {
            if (const int number = PortMap::comNumber(port))
                port = PortMap::devicePath(settings, number);
        }
    }
    return opened;
}

// Without a job file on the command line: asks for one until it is accepted
// or the operator gives up.
std::optional<OpenedJob> chooseJob(SettingsStore &settings)
{
    for (;;) {
        const QString file = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Open a Job File"), QString(),
                                                          QStringLiteral("Job files (*.ini *.job);;All files (*)"));
        if (file.isEmpty())
            return std::nullopt;
        OpenedJob opened = openJob(settings, file);
        if (opened.station.job)
            return opened;
        QMessageBox::critical(nullptr, QStringLiteral("Kelvra Station"), opened.station.error);
    }
}

// The name as a word of a shell command: quoted unless it is plain.
QString shellWord(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+,:=@%-]+$"));
    if (plain.match(name).hasMatch())
        return name;
    return QLatin1Char('\'') + QString(name).replace(QLatin1String("'"), QLatin1String("'\\''"))
        + QLatin1Char('\'');
}

} // namespace

int main(int argc, char *argv[])
{
    // Everything that can end the program is read before the application
    // object exists: that one needs a display.
    const StationOptions options = parseStationCommandLine(FileName::arguments(argc, argv));
    if (options.help) {
        QTextStream(stdout) << stationHelp();
        return 0;
    }
    if (options.version) {
        QTextStream(stdout) << versionText(QStringLiteral("kelvra-station"));
        return 0;
    }
    if (!options.error.isEmpty()) {
        QTextStream(stderr) << "kelvra-station: " << options.error << "\nTry 'kelvra-station --help'.\n";
        return 2;
    }
    SettingsStore settings;
    PortMap::ensureDefaults(settings);
    std::optional<OpenedJob> opened;
    if (!options.jobFile.isEmpty()) {
        opened = openJob(settings, options.jobFile);
        if (!opened->station.job) {
            QTextStream(stderr) << "kelvra-station: " << opened->station.error << '\n';
            return opened->station.status;
        }
    }

    const QString jobWord = options.jobFile.isEmpty() ? QStringLiteral("JOB") : shellWord(options.jobFile);
    const NoDisplayText noDisplay{
        QStringLiteral("kelvra-station"), QStringLiteral("the station window"),
        QStringLiteral("To run the job without one: kelvra-cli --job %1 --repeat").arg(FileName::shown(jobWord))};
    const std::unique_ptr<QApplication> app = startWindowApplication(argc, argv, noDisplay);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QGuiApplication::setDesktopFileName(QStringLiteral(KELVRA_STATION_DESKTOP_ID));
    if (!opened) {
        opened = chooseJob(settings);
        if (!opened)
            return 0;
    }
    for (const QString &notice : opened->station.notices)
        QTextStream(stderr) << "kelvra-station: " << notice << '\n';
    StationChoices choices = opened->station.choices;
    // Without the job file's word, the station's setting: on unless it says false.
    if (!choices.beep)
        choices.beep = settings.read(QStringLiteral("Kelvra"), QStringLiteral("Station"), QStringLiteral("BeepOnFail"))
            != QLatin1String("false");
    StationWindow window(opened->name, std::move(*opened->station.job), opened->station.notices, choices);
    // SIGINT, SIGTERM and SIGHUP stop the station as Stop does, and end the
    // program once every board's job has ended.
    const Interruption interruption;
    QObject::connect(&interruption, &Interruption::caught, &window, &StationWindow::stopAndClose);
    window.showMaximized();
    const int status = app->exec();
    return interruption.signalNumber() != 0 ? interruption.exitStatus() : status;
}

/*
 * Turns a parsed command line, laid over a job file if there is one, into one ProductionJob, or
 * ends the command with a CliError. commandLineJob starts from the file's job and lets one helper
 * after another write over it what the line gives. The helpers share the CliSession, so their
 * order matters: the file's defaults must be in the session before the part and oscillator are
 * asked for, and the boards must be settled before labels and output files are checked against
 * them. asksForStation tells from the same options whether the runner is wanted.
 */
#include "cli/commandlinejob.h"

#include "base/filename.h"
#include "cli/clisession.h"
#include "cli/command.h"
#include "cli/lineoptions.h"
#include "cli/loadedimage.h"
#include "cli/productionfront.h"
#include "production/baudoption.h"
#include "production/boardlabels.h"
#include "production/boardname.h"
#include "production/jobrecord.h"
#include "production/productionrunner.h"
#include "production/shareddevice.h"
#include "production/stationjob.h"

#include <QHash>

#include <algorithm>
#include <memory>

namespace {

const QString repeatOption = QStringLiteral("repeat");
const QString countOption = QStringLiteral("count");
const QString labelsOption = QStringLiteral("labels");
const QString lotOption = QStringLiteral("lot");
const QString operatorOption = QStringLiteral("operator");
const QString outputOption = QStringLiteral("output");
// The flash of --sim's part without --part.
constexpr int simulatedFlashSize = 65536;

// Asked before the loop's options are looked up: Qt's parser warns when isSet is called for an
// option it was not given, and it knows only those the command takes.
bool takesLoop(const CliCommand &command)
{
    return bool(command.shared & CliShared::Loop);
}

// True only for what was typed on the line. A default from the job file or the environment does
// not count; session.defaultedOption is asked where one matters.
bool isSet(const CliSession &session, const QString &option)
{
    return session.parser().isSet(option);
}

// A board operation wins over the name. Program is the fallback and is not compared, so a new
// command with neither a board operation nor a test here would run as a program job.
JobOperation operationOf(const CliCommand &command)
{
    if (command.boardOperation)
        return JobOperation::Supplied;
    if (command.name == QLatin1String("verify"))
        return JobOperation::Verify;
    if (command.name == QLatin1String("blank"))
        return JobOperation::Blank;
    if (command.name == QLatin1String("erase"))
        return JobOperation::Erase;
    return JobOperation::Program;
}

// A whole number from min up, or the command ends naming the option.
int numberOption(const CliSession &session, const QString &option, int min, const QString &what)
{
    bool ok = false;
    const int value = session.parser().value(option).toInt(&ok);
    // toInt reads decimal and clears ok for an empty text, for letters and for a number too large
    // for int, so these end here like a value below min. With min 1, "12" passes while "0", "1k"
    // and "99999999999" are refused.
    if (!ok || value < min)
        throw CliError(CliExit::usage, QStringLiteral("--%1 takes %2, not '%3'.")
                                           .arg(option, what, session.parser().value(option)));
    return value;
}

// The number's format, bytes and reuse as the line gives them.
void readSerialForm(const CliSession &session, SerialSettings &serial)
{
    if (isSet(session, SerialOptions::format)) {
        const QString name = session.parser().value(SerialOptions::format);
        const std::optional<SerialFormat> format = serialFormatNamed(name);
        if (!format)
            throw CliError(CliExit::usage,
                           QStringLiteral("--serial-format takes be, le, ascii or bcd, not '%1'.").arg(name));
        serial.format = *format;
    }
    if (isSet(session, SerialOptions::bytes))
        serial.bytes = numberOption(session, SerialOptions::bytes, 1, QStringLiteral("a number of bytes"));
    // Joined with or: the line can switch reuse on but cannot switch off what the job file asked
    // for.
    serial.reuseFailed = serial.reuseFailed || isSet(session, SerialOptions::reuseFailed);
}

// The serial numbers of the line's options laid over `serial`, the job file's.
SerialSettings serialSettings(const CliSession &session, SerialSettings serial)
{
    const bool given = isSet(session, SerialOptions::file) || isSet(session, SerialOptions::counter);
    // Without the line's own source, the file's number goes on as the line adjusts it.
    if (!given && serial.enabled()) {
        // Without --serial-at the file's address stays. The text is read as hexadecimal: 01F0
        // becomes 496.
        if (isSet(session, SerialOptions::at))
            serial.at = session.addressOption(SerialOptions::at).toInt(nullptr, 16);
        readSerialForm(session, serial);
        return serial;
    }
    // With no source on the line and none in the file, options that only shape a number have
    // nothing to shape, so the first one set is refused by name. When the line does give a source,
    // the loop passes without effect.
    for (const QString &option : {SerialOptions::at, SerialOptions::bytes, SerialOptions::format,
                                  SerialOptions::reuseFailed}) {
        if (isSet(session, option) && !given)
            throw CliError(CliExit::usage, QStringLiteral("--%1 needs --serial-file FILE.").arg(option));
    }
    if (!given)
        return serial;
    if (isSet(session, SerialOptions::file) && isSet(session, SerialOptions::counter))
        throw CliError(CliExit::usage, QStringLiteral("--serial-file and --serial-counter exclude each other; "
                                                      "give one of them."));
    const bool fromFile = isSet(session, SerialOptions::file);
    const QString source = fromFile ? SerialOptions::file : SerialOptions::counter;
    (fromFile ? serial.file : serial.counter) = session.parser().value(source);
    if (serial.file.isEmpty() && serial.counter.isEmpty())
        throw CliError(CliExit::usage, fromFile ? QStringLiteral("--serial-file needs the counter FILE.")
                                                : QStringLiteral("--serial-counter needs the counter's NAME."));
    // A source named on the line needs its address on the line too; the job file's address is not
    // carried over to it.
    if (!isSet(session, SerialOptions::at))
        throw CliError(CliExit::usage, QStringLiteral("--%1 needs --serial-at ADDR, the place "
                                                      "of the number.").arg(source));
    serial.at = session.addressOption(SerialOptions::at).toInt(nullptr, 16);
    readSerialForm(session, serial);
    return serial;
}

// The boards of the command line: --port, each once, or the built-in simulated
// ones; without them the job file's ports, else the default port.
void fillBoards(ProductionJob &job, const CliSession &session)
{
    // The first match wins: --sim-boards, --sim, --port, the job file's ports, then the default
    // port. The simulated cases clear the file's ports so that one job does not hold real and
    // simulated boards together.
    if (isSet(session, QStringLiteral("sim-boards"))) {
        job.ports.clear();
        job.simBoards = session.parser().value(QStringLiteral("sim-boards")).toInt();
    } else if (isSet(session, QStringLiteral("sim"))) {
        job.ports.clear();
        job.simBoards = 1;
    } else if (isSet(session, QStringLiteral("port"))) {
        job.ports = portDevices(session, session.parser().values(QStringLiteral("port")));
    } else if (!job.ports.isEmpty()) {
        // A job file's ports are taken as --port takes them.
        job.ports = portDevices(session, job.ports);
    } else {
        const std::optional<QString> port = session.defaultedOption(QStringLiteral("port"));
        if (!port)
            throw CliError(CliExit::usage, QStringLiteral("Give --port DEVICE or --sim."));
        job.ports.append(session.devicePath(*port));
    }
}

// The operator's names for the boards, the lot and who runs it: the line's
// over the job file's. Labels name the boards of the job as it now stands.
void fillLotAndLabels(ProductionJob &job, const CliSession &session)
{
    if (isSet(session, labelsOption)) {
        job.labels.clear();
        for (const QStringView label : QStringView(session.parser().value(labelsOption)).tokenize(u','))
            job.labels << label.trimmed().toString();
    }
    // An empty list means no labels and is not checked. A list from the job file is checked as
    // well as one from the line, since ports typed on the line may have changed the number of
    // boards it was written for; the message names the source the list came from.
    if (!job.labels.isEmpty()) {
        if (const QString refusal = labelsRefusal(job.labels, int(boardNamesOf(job).size())); !refusal.isEmpty())
            throw CliError(CliExit::usage, QStringLiteral("%1: %2.")
                                               .arg(isSet(session, labelsOption) ? QStringLiteral("--labels")
                                                                                 : QStringLiteral("[job] labels"),
                                                    refusal));
    }
    if (isSet(session, lotOption))
        job.lot = session.parser().value(lotOption);
    if (isSet(session, operatorOption))
        job.operatorName = session.parser().value(operatorOption);
}

// The part of --part; a command that needs none works on a simulated board
// the size of --sim's without it.
ChipRecord partOfJob(const CliCommand &command, const CliSession &session)
{
    if (command.needsPart || !command.boardOperation)
        return session.requirePart();
    if (const std::optional<ChipRecord> part = session.part())
        return *part;
    ChipRecord none;
    // Only Size is filled in. A board operation reached without --part must not depend on the
    // other fields of this record.
    none.Size = simulatedFlashSize;
    return none;
}

// Every board writes a file of its own: standard output could be written by one.
void requireBoardFiles(const CliCommand &command, const CliSession &session, const QStringList &boards)
{
    const bool writes = std::any_of(command.options.begin(), command.options.end(),
                                    [](const QCommandLineOption &option) { return option.names().contains(outputOption); });
    if (!writes || boards.size() < 2)
        return;
    const QString file = session.parser().value(outputOption);
    if (file == FileName::standardStream)
        throw CliError(CliExit::usage,
                       QStringLiteral("With several boards each board writes a file of its own: give "
                                      "-o FILE, not -o -."));
    // "a/tty" writes fw-a-tty.hex, as a port named "a-tty" would.
    QHash<QString, QString> writers;
    // Maps each file name to the board that writes it. The look-up comes before the insert, so a
    // clash still finds the earlier board and the message can name both.
    for (const QString &board : boards) {
        const QString written = boardFileName(file, board);
        if (const auto other = writers.constFind(written); other != writers.cend())
            throw CliError(CliExit::usage,
                           QStringLiteral("The boards %1 and %2 would both write %3; give ports whose "
                                          "names differ.")
                               .arg(FileName::shown(*other), FileName::shown(board), FileName::shown(written)));
        writers.insert(written, board);
    }
}

// The job of a job file, its image loaded, before the line's options go over
// it; its part and oscillator are the session's defaults from now on.
ProductionJob jobOfFile(const JobFile &file, CliSession &session, QStringList &notices)
{
    StationJob loaded = stationJob(file, session.parts());
    if (!loaded.job)
        throw CliError(loaded.status, loaded.error);
    // Set only once the job has loaded, so a refused file leaves the session's defaults as they
    // were.
    session.setJobDefaults({{QStringLiteral("part"), file.part}, {QStringLiteral("osc"), file.osc}});
    notices = loaded.notices;
    return std::move(*loaded.job);
}


} // namespace

std::optional<ProductionJob> commandLineJob(const CliCommand &command, CliSession &session,
                                            const JobFile *file)
{
    // The runner's simulated board is a new part for every job.
    if ((command.shared & CliShared::Link) && isSet(session, QStringLiteral("sim-state")))
        throw CliError(CliExit::usage, QStringLiteral("--sim-state keeps the part of --sim for a job of its own; "
                                                      "a station's job puts a new part on."));
    QStringList imageNotices;
    ProductionJob job = file ? jobOfFile(*file, session, imageNotices) : ProductionJob();
    job.operation = operationOf(command);
    if (command.boardOperation)
        job.boardOperation = command.boardOperation(session);
    job.part = partOfJob(command, session);
    job.osc = session.oscillator();
    // The file's rates stay only when there is a file and --baud was not typed. Without a file the
    // option is read even when unset, which lets the parser's default for it through.
    if (isSet(session, BaudOption::name) || !file)
        job.baudRates = BaudOption::ratesToTry(session.parser().value(BaudOption::name));
    job.repeat = takesLoop(command) && isSet(session, repeatOption);
    job.traceLink = isSet(session, QStringLiteral("verbose"));
    if (takesLoop(command) && isSet(session, countOption)) {
        if (!job.repeat)
            throw CliError(CliExit::usage, QStringLiteral("--count needs --repeat."));
        job.count = numberOption(session, countOption, 1, QStringLiteral("a number of boards, 1 or more"));
    }
    // What only program does, a verify of a program's job file leaves out.
    if (job.operation == JobOperation::Program) {
        job.serial = serialSettings(session, job.serial);
    } else {
        // Clearing the serial settings also keeps the verify of a job with a serial counter from
        // being refused further down for having no --line.
        job.serial = {};
        job.erase = job.skipBlank = false;
    }
    if (isSet(session, QStringLiteral("log")))
        job.logFile = session.parser().value(QStringLiteral("log"));
    if ((command.shared & CliShared::Line) && (!job.line.enabled() || isSet(session, LineOptions::line)))
        job.line = lineSettings(session);
    // Tested only after both sides are settled: the counter may come from the file and the line
    // from the options, or the other way round.
    if (!job.serial.counter.isEmpty() && !job.line.enabled())
        throw CliError(CliExit::usage, QStringLiteral("--serial-counter needs --line CONNINFO."));
    fillBoards(job, session);
    if (takesLoop(command))
        fillLotAndLabels(job, session);

    switch (job.operation) {
    case JobOperation::Program:
    case JobOperation::Verify: {
        if (job.operation == JobOperation::Program) {
            // For erase and skipBlank the line adds to what the file asks for and cannot take it
            // back, whereas noVerify is set from the line alone.
            job.erase = job.erase || isSet(session, QStringLiteral("erase"));
            job.skipBlank = job.skipBlank || isSet(session, QStringLiteral("skip-blank"));
            job.noVerify = isSet(session, QStringLiteral("no-verify"));
            if (job.erase)
                requireBlockErase(job.part);
        }
        // The job file's image as it loaded, unless the line names another
        // image, or another part, format or range for it.
        const QStringList imageOptions = {QStringLiteral("part"), QStringLiteral("format"), QStringLiteral("start"),
                                          QStringLiteral("end")};
        const bool imageAsLoaded = std::none_of(imageOptions.begin(), imageOptions.end(),
                                                [&](const QString &option) { return isSet(session, option); });
        // Only this path passes on the notices gathered with the file's job. When the image is
        // read again they are dropped, as they speak of a load that no longer counts. Here image,
        // range and hash stay as jobOfFile returned them.
        if (file && session.arguments().isEmpty() && imageAsLoaded) {
            for (const QString &notice : imageNotices)
                session.feedback().note(notice);
            break;
        }
        // A job file run with, say, --start alone keeps its own image name and has that file read
        // again; a FILE argument on the line replaces the name.
        job.imageFile = file && session.arguments().isEmpty() ? job.imageFile
                                                              : fileArgument(session, command.name);
        // The record takes the image's hash as the load reads it.
        JobRecord loaded(command.name);
        // The session fills this local record during the load, so dropRecord has to come before it
        // goes out of scope. It stands ahead of the range test so that a load that gave no range
        // lets go of the record as well.
        session.keepRecord(loaded);
        const std::optional<AddressRange> range = loadImageFile(session, job.imageFile);
        session.dropRecord();
        if (!range)
            return std::nullopt;
        // The job holds a const buffer of its own, built from the session's, so that it does not
        // hang on what the session's buffer is used for next.
        job.image = std::make_shared<const DataBuffer>(session.buffer());
        job.range = *range;
        job.sha256 = loaded.sha256;
        break;
    }
    case JobOperation::Blank:
        job.range = session.range({0, session.chipEnd()});
        break;
    case JobOperation::Erase:
        requireBlockErase(job.part);
        job.eraseBlocks = requestedBlocks(session, job.part);
        break;
    case JobOperation::Supplied:
        requireBoardFiles(command, session, boardNamesOf(job));
        break;
    }
    return job;
}

QStringList portDevices(const CliSession &session, const QStringList &ports)
{
    QStringList devices;
    for (const QString &port : ports)
        devices.append(session.devicePath(port));
    // The comparison runs on what devicePath returned, not on the text as typed. The two indexes
    // point into devices, so the message shows those paths too.
    if (const std::optional<SharedDevice> shared = firstSharedDevice(devices))
        throw CliError(CliExit::usage,
                       QStringLiteral("--port %1 and --port %2 are one device; give each port once.")
                           .arg(FileName::shown(devices.at(shared->first)),
                                FileName::shown(devices.at(shared->second))));
    return devices;
}

bool namesSeveralBoards(const QCommandLineParser &parser)
{
    // --sim-boards counts even with the value 1. A default port from the environment does not
    // count, since only typed values are looked at.
    return parser.values(QStringLiteral("port")).size() > 1 || parser.isSet(QStringLiteral("sim-boards"));
}

bool asksForStation(const CliCommand &command, const CliSession &session)
{
    // Comes before the takesLoop return because several boards need the runner even for a command
    // without the loop options.
    if ((command.shared & CliShared::Link) && namesSeveralBoards(session.parser()))
        return true;
    if (!takesLoop(command))
        return false;
    // One of these is enough, even --count without --repeat, which commandLineJob then refuses.
    // The line is asked for through defaultedOption, so KELVRA_LINE alone selects the runner too.
    const QStringList stationOptions = {repeatOption, countOption, labelsOption, lotOption, operatorOption};
    if (std::any_of(stationOptions.begin(), stationOptions.end(),
                    [&](const QString &option) { return isSet(session, option); })
        || session.defaultedOption(LineOptions::line))
        return true;
    // Only program takes the serial options.
    if (operationOf(command) != JobOperation::Program)
        return false;
    // A lone --serial-at also answers yes, which leads it to serialSettings and its message about
    // the missing source.
    const QStringList serialOptions = {SerialOptions::file, SerialOptions::counter, SerialOptions::at, SerialOptions::bytes,
                                       SerialOptions::format, SerialOptions::reuseFailed};
    return std::any_of(serialOptions.begin(), serialOptions.end(),
                       [&](const QString &option) { return isSet(session, option); });
}

// kelvra-sim: a simulated KX part on a pseudo-terminal, for trying Kelvra
// without hardware.

#include "base/filename.h"
#include "base/kelvraerror.h"
#include "base/optionwords.h"
#include "base/usagetext.h"
#include "base/versiontext.h"
#include "catalogue/chiprecord.h"
#include "sim/faults.h"
#include "sim/fixturecontrol.h"
#include "sim/simstatefile.h"
#include "sim/simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>

namespace {

// The exit status for a command line that cannot be obeyed; failures after the options are
// accepted give 1.
constexpr int usageError = 2;

const QString fixtureHelp = QStringLiteral(
    "\nTaking the part off and putting a new, erased one on (each change is said on\n"
    "standard output as \"off\" or \"on\"):\n"
    "  SIGUSR1 takes it off, SIGUSR2 puts a new one on;\n"
    "  the lines \"off\" and \"on [FAULT...]\" on standard input do the same, the new\n"
    "  part with those faults;\n"
    "  --cycle ON,OFF does it by itself.\n");

const QString program = QStringLiteral("kelvra-sim");

// Hands the status back so that main() can report and leave in one return statement, as it does
// with refuse().
int fail(const QString &message, int status)
{
    std::fprintf(stderr, "kelvra-sim: %s\n", qPrintable(message));
    return status;
}

int refuse(const QString &message)
{
    std::fputs(qPrintable(usageErrorText(program, message)), stderr);
    return usageError;
}

// Points `path` at the pty; an existing symbolic link is replaced, anything else kept.
void makeLink(const QString &path, const QString &target)
{
    // The link test comes first because exists() follows links and is false for one whose target
    // is gone, such as a link left behind by a run whose terminal has since closed.
    // QFile::remove() takes away the link itself, not what it points to.
    const QFileInfo existing(path);
    if (existing.isSymLink())
        QFile::remove(path);
    else if (existing.exists())
        throw KelvraError(QStringLiteral("%1 exists and is not a symbolic link; not replacing it").arg(FileName::shown(path)));
    // QFile::link() does not overwrite, so this also fails, and throws, when the old link could
    // not be removed.
    if (!QFile::link(target, path))
        throw KelvraError(QStringLiteral("Cannot create the link %1").arg(FileName::shown(path)));
}

} // namespace

// Works in two stages. First every option is read and checked, and a bad one ends the program
// through refuse() with nothing started yet. Then the signals are blocked, the simulator is made,
// its terminal is announced, and serveFixture() holds this thread until SIGINT or SIGTERM; the
// link and the state file are dealt with after that. A KelvraError in the second stage ends in
// fail().
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(program);
    QCoreApplication::setApplicationVersion(QStringLiteral(KELVRA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A simulated KX part in its boot loader, on a pseudo-terminal.\n"
                       "Prints the terminal's path as its first line and serves it until "
                       "SIGINT or SIGTERM."));
    // The last argument is what value() returns when the option is absent, so the lookup below
    // needs no case for that. The help text states the default separately; change both together.
    const QCommandLineOption partOption(QStringLiteral("part"),
                                        QStringLiteral("The part to simulate (default KX64-A); its size is the flash size."),
                                        QStringLiteral("NUMBER"), QStringLiteral("KX64-A"));
    const QCommandLineOption linkOption(QStringLiteral("link"),
                                        QStringLiteral("Also make PATH a symbolic link to the terminal."),
                                        QStringLiteral("PATH"));
    const QCommandLineOption paceOption(QStringLiteral("pace"),
                                        QStringLiteral("Take the line time of every character, both ways, at the rate "
                                                       "the host set on the terminal."));
    const QCommandLineOption faultOption(QStringLiteral("fault"),
                                         QStringLiteral("Switch a failure path on (see Faults; may be repeated)."),
                                         QStringLiteral("NAME"));
    // The default is text as well and goes through the same conversion and check as a value from
    // the user.
    const QCommandLineOption eraseOption(QStringLiteral("erase-seconds"),
                                         QStringLiteral("Seconds one erase takes, of a block or of the status byte and boot vector (default 0)."),
                                         QStringLiteral("S"), QStringLiteral("0"));
    const QCommandLineOption burstOption(QStringLiteral("burst"),
                                         QStringLiteral("Deliver the output in bursts every MS milliseconds, "
                                                        "as a USB adapter's latency timer does."),
                                         QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption maxBaudOption(QStringLiteral("max-baud"),
                                           QStringLiteral("The fastest rate the part's oscillator times a \"U\" at "
                                                          "(default 115200); one sent faster gets garbage."),
                                           QStringLiteral("N"), QStringLiteral("115200"));
    const QCommandLineOption lockOnceOption(QStringLiteral("lock-once"),
                                            QStringLiteral("Keep the rate measured from the first \"U\" until "
                                                           "restarted; a \"U\" at another rate gets garbage."));
    // Has no default, unlike the numeric options: isSet() decides whether there is a cycle at all.
    const QCommandLineOption cycleOption(QStringLiteral("cycle"),
                                         QStringLiteral("Take the part off after ON seconds and put a new, erased "
                                                        "one on after OFF seconds, again and again."),
                                         QStringLiteral("ON,OFF"));
    const QCommandLineOption stateOption(QStringLiteral("sim-state"),
                                         QStringLiteral("Keep the part in FILE from one run to the next: its flash, "
                                                        "security bits, status byte and boot vector are read from "
                                                        "FILE when it exists, and written back at the end when they "
                                                        "changed."),
                                         QStringLiteral("FILE"));
    // One list for both the parser and the error text, so that an option added here is known to
    // each.
    const QList<QCommandLineOption> simOptions = {partOption,    linkOption,     paceOption,
                                                  faultOption,   eraseOption,    burstOption,
                                                  maxBaudOption, lockOnceOption, cycleOption,
                                                  stateOption};
    parser.addOptions(simOptions);
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();

    const QStringList arguments = QCoreApplication::arguments();
    // parse() only reports failure, where process() would print Qt's own message and exit; this
    // way the wording and the status stay with refuse(). An unknown option is refused even next to
    // --help, since the help is looked at afterwards.
    if (!parser.parse(arguments))
        return refuse(parseErrorText(parser, arguments,
                                     dashedNames(simOptions + QList{helpOption, versionOption})));
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(helpText(parser, program) + fixtureHelp + QStringLiteral("\nFaults (--fault NAME):\n")
                              + faultHelp()),
                   stdout);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        std::fputs(qPrintable(versionText(program)), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first()));

    SimulatorOptions options;
    const QString partNumber = parser.value(partOption);
    const QList<ChipRecord> parts = builtInParts();
    // Case does not matter, so "kx64-a" finds KX64-A. The iterator points into parts, which
    // therefore has to stay alive and unchanged while it is used.
    const auto part = std::find_if(parts.cbegin(), parts.cend(), [&](const ChipRecord &p) {
        return p.Number.compare(partNumber, Qt::CaseInsensitive) == 0;
    });
    if (part == parts.cend()) {
        QStringList known;
        for (const ChipRecord &p : parts)
            known << p.Number;
        return refuse(QStringLiteral("Unknown part \"%1\"; the parts are %2").arg(partNumber, known.join(QStringLiteral(", "))));
    }
    options.flashSize = part->Size;
    options.pace = parser.isSet(paceOption);
    // Gathers the values of every --fault in the order given, which matters when the same fault is
    // named twice.
    options.faults = parser.values(faultOption);
    bool secondsOk = false;
    options.eraseSeconds = parser.value(eraseOption).toDouble(&secondsOk);
    if (!secondsOk || options.eraseSeconds < 0)
        return refuse(QStringLiteral("--erase-seconds needs a number of seconds, 0 or more"));
    bool burstOk = false;
    const double burstMs = parser.value(burstOption).toDouble(&burstOk);
    if (!burstOk || burstMs < 0)
        return refuse(QStringLiteral("--burst needs a number of milliseconds, 0 or more"));
    // The option is in milliseconds and the simulator's field in seconds: 16 becomes 0.016.
    options.burstSeconds = burstMs / 1000;
    bool maxBaudOk = false;
    // Whole numbers only: "9600.5" fails the conversion, and 0 fails the range check.
    options.maxBaud = parser.value(maxBaudOption).toInt(&maxBaudOk);
    if (!maxBaudOk || options.maxBaud < 1)
        return refuse(QStringLiteral("--max-baud needs a rate in baud, 1 or more"));
    options.lockOnce = parser.isSet(lockOnceOption);
    std::optional<FixtureCycle> cycle;
    if (parser.isSet(cycleOption)) {
        cycle = parseFixtureCycle(parser.value(cycleOption));
        if (!cycle)
            return refuse(QStringLiteral("--cycle needs ON,OFF: two numbers of seconds, each above 0"));
    }
    // Checked before the part starts, so that a bad fault is a usage error as a bad option is.
    try {
        // Called only for what it throws; the result is dropped, and the simulator is given the
        // names themselves.
        parseFaults(options.faults);
    } catch (const KelvraError &error) {
        return refuse(error.message());
    }

    // The server thread inherits this mask, so only the fixture's controls see the signals.
    sigset_t signals;
    sigemptyset(&signals);
    for (const int number : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2})
        sigaddset(&signals, number);
    // From here on a signal that arrives before serveFixture() listens stays pending and is read
    // there. Unblocked, SIGUSR1 or SIGUSR2 would end the program, that being their default action.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        Simulator simulator(options);
        // Empty without --sim-state. Declared after the simulator, it is destroyed before it, so
        // the simulator it was given outlives it.
        std::optional<SimStateFile> state;
        if (parser.isSet(stateOption))
            state.emplace(parser.value(stateOption), simulator);
        const QString linkPath = parser.value(linkOption);
        // The link is made before the path is printed, so whoever waits for that first line can
        // open the link straight away. If it cannot be made, the program ends without announcing a
        // terminal.
        if (!linkPath.isEmpty())
            makeLink(linkPath, simulator.portName());
        std::printf("%s\n", qPrintable(simulator.portName()));
        // A script reading the path through a pipe would otherwise wait for it, since the program
        // goes on running with the line still in its buffer.
        std::fflush(stdout);

        // Which signal ended the serving is not looked at: SIGINT and SIGTERM both lead to status
        // 0.
        serveFixture(simulator, cycle);
        // Another run given the same PATH may have replaced the link with its own in the meantime;
        // comparing the target leaves that one in place.
        if (!linkPath.isEmpty() && QFileInfo(linkPath).symLinkTarget() == simulator.portName())
            QFile::remove(linkPath);
        // Comes after the serving has ended, so that what the host did to the part during the
        // whole run is there to be kept.
        if (state)
            state->save();
    } catch (const KelvraError &error) {
        return fail(error.message(), 1);
    }
    return 0;
}

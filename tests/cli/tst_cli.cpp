/*
 * Runs the command-line program as a child process and checks its exit status and both output
 * streams. Most tests come in pairs: a _data slot fills a table and the slot of the same name runs
 * once for each row. Runs made through cli() share one temporary settings folder, and Qt Test
 * calls the slots in the order of their declaration, so what one test stores there is seen by the
 * later ones. After a parts table has been stored, tests that need the built-in parts avoid that
 * folder.
 */
#include "tests/support/cliprocess.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

// kelvra-cli as a script would run it: exit status, stdout and stderr.
class TestCli : public QObject
{
    Q_OBJECT

private:
    // Every run reads and writes the settings in this test's own folder.
    // Extra environment entries come as "NAME=value".
    CliRun cli(const QStringList &arguments, const QStringList &variables = {})
    {
        // The environment is built anew for each run, so the variables of one row never reach the
        // next.
        return runCli(arguments, environment(variables));
    }

    // Starts from the environment of the test run, then removes, then adds. The order matters: a
    // row's own KELVRA_PART must go in after the inherited one is taken out, or it would be
    // removed with it.
    QProcessEnvironment environment(const QStringList &variables = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // On Linux QSettings looks for the user's files below this folder, so the settings of
        // whoever runs the tests stay out of play.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        // A KELVRA_PORT exported in the calling shell would otherwise stand in for the option that
        // the "no port" row leaves out.
        for (const char *name : {"KELVRA_PORT", "KELVRA_PART", "KELVRA_OSC"})
            env.remove(QLatin1String(name));
        // Only the first "=" divides: "KELVRA_OSC=1e1" gives the name KELVRA_OSC and the value
        // 1e1, and a value may itself contain "=".
        for (const QString &variable : variables)
            env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        return env;
    }

    // Lives as long as the test object, so all slots share the folder; it is deleted with the
    // object.
    QTemporaryDir config;

private Q_SLOTS:
    void usage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // The rows expect 2 where the command line is refused and 1 where an accepted one fails as
        // it runs, as with the port that does not open.
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutHas");
        QTest::addColumn<QString>("stderrHas");

        // The version is written out here, so this row has to change along with the program's
        // version.
        QTest::newRow("version") << QStringList{"--version"} << 0 << "kelvra-cli 2.10" << "";
        QTest::newRow("help lists commands and options")
            << QStringList{"--help"} << 0 << "protect" << "";
        QTest::newRow("no command") << QStringList{} << 2 << "" << "No command given.";
        QTest::newRow("unknown command") << QStringList{"flash"} << 2 << "" << "Unknown command 'flash'.";
        QTest::newRow("unknown option") << QStringList{"--bogus", "info"} << 2 << "" << "bogus";
        QTest::newRow("no port") << QStringList{"--osc", "12", "info"} << 2 << ""
                                 << "Give --port DEVICE or --sim.";
        QTest::newRow("empty port name") << QStringList{"--port", "", "--osc", "12", "info"} << 2 << ""
                                         << "--port needs a DEVICE";
        // 41 is the first whole number above the limit. The comparison is case-sensitive, so "MHz"
        // and "Mhz" must stay exactly as the program prints them.
        QTest::newRow("oscillator above the part's limit")
            << QStringList{"--sim", "--osc", "41", "info"} << 2 << ""
            << "Fosc Frequency is Out of Range. Must be between 1 MHz and 40 Mhz.";
        QTest::newRow("unknown part") << QStringList{"--sim", "--part", "KX99", "info"} << 2 << ""
                                      << "Unknown part 'KX99'";
        QTest::newRow("option no command takes")
            << QStringList{"program", "--bogus", "a.hex"} << 2 << "" << "Unknown option '--bogus'.";
        QTest::newRow("option of another command")
            << QStringList{"--sim", "--part", "KX8-A", "read", "--erase", "-o", "x.hex"} << 2 << ""
            << "read does not take --erase.";
        QTest::newRow("shared option the command does not use")
            << QStringList{"parts", "--osc", "12"} << 2 << "" << "parts does not take --osc.";
        QTest::newRow("short option of another command")
            << QStringList{"--sim", "verify", "-o", "x.hex", "a.hex"} << 2 << "" << "verify does not take -o.";
        QTest::newRow("stray argument")
            << QStringList{"--sim", "info", "extra"} << 2 << "" << "Unexpected argument 'extra' for info.";
        QTest::newRow("one argument too many")
            << QStringList{"convert", "a.hex", "b.hex", "c.hex"} << 2 << ""
            << "Unexpected argument 'c.hex' for convert.";
        // Only the option conflicts with --sim; a port named by KELVRA_PORT does not, as
        // environmentDefaults_data shows.
        QTest::newRow("simulated part and a port")
            << QStringList{"--sim", "--port", "/dev/ttyUSB0", "info"} << 2 << ""
            << "--sim and --port exclude each other";
        QTest::newRow("help for an unknown command") << QStringList{"help", "flash"} << 2 << ""
                                                     << "Unknown command 'flash'.";
        // A command line is not a box: only a plain decimal number is a frequency.
        for (const char *osc : {"1e1", "1e309", "1,5", "12MHz", "+12"})
            QTest::addRow("oscillator '%s'", osc)
                << QStringList{"--sim", "--osc", osc, "info"} << 2 << ""
                << QStringLiteral("--osc takes the frequency in MHz as a decimal number such as "
                                  "11.0592, not '%1'.").arg(QLatin1String(osc));
        // The accepted counterpart of the refused forms above. The result goes to stdout and the
        // closing message to stderr, so a script can capture the data alone.
        QTest::newRow("oscillator with a fraction") << QStringList{"--sim", "--osc", "12.5", "info"}
                                                    << 0 << "Device ID1" << "Part Info Read OK.";
        // A single-valued option given twice would leave one value unused.
        QTest::newRow("format twice")
            << QStringList{"--sim", "--part", "KX8-A", "--format", "hex", "--format", "bin", "read",
                           "-o", "twice.hex"}
            << 2 << "" << "--format is given more than once; give it once.";
        QTest::newRow("output twice, by both names")
            << QStringList{"--sim", "--part", "KX8-A", "read", "-o", "a.hex", "--output", "b.hex"} << 2
            << "" << "-o or --output is given more than once; give it once.";
        QTest::newRow("oscillator twice") << QStringList{"--sim", "--osc", "12", "--osc", "20", "info"}
                                          << 2 << "" << "--osc is given more than once";
        QTest::newRow("status twice")
            << QStringList{"--sim", "protect", "--write", "--status", "33", "--status", "44", "--vector",
                           "00", "--yes"}
            << 2 << "" << "--status is given more than once";
        QTest::newRow("quiet and verbose") << QStringList{"--sim", "-q", "--verbose", "info"} << 2 << ""
                                           << "-q and -v exclude each other; give one of them.";
        // A misspelt name gets the nearest one, and an option is shown as it was typed.
        QTest::newRow("misspelt command") << QStringList{"progarm"} << 2 << ""
                                          << "Unknown command 'progarm'. Did you mean 'program'?\n";
        // The line end is part of the expected text: it proves that no second suggestion follows
        // the first.
        QTest::newRow("an option without its dashes") << QStringList{"quiet"} << 2 << ""
                                                      << "Unknown command 'quiet'. Did you mean '--quiet'?\n";
        QTest::newRow("misspelt option") << QStringList{"--prot", "info"} << 2 << ""
                                         << "Unknown option '--prot'. Did you mean '--port'?\n";
        QTest::newRow("misspelt option with one dash") << QStringList{"-prot", "info"} << 2 << ""
                                                       << "Unknown option '-prot'. Did you mean '--port'?\n";
        // "--ver" begins both names equally well, so both must be offered, in this order.
        QTest::newRow("the start of two options") << QStringList{"--ver"} << 2 << ""
                                                  << "Did you mean '--verbose' or '--version'?\n";
        // "Try" directly on the next line shows that a single unknown letter gets no suggestion.
        QTest::newRow("an unknown letter") << QStringList{"--sim", "-x", "info"} << 2 << ""
                                           << "Unknown option '-x'.\nTry";
        QTest::newRow("misspelt command after help") << QStringList{"help", "blnak"} << 2 << ""
                                                     << "Unknown command 'blnak'. Did you mean 'blank'?\n";
        // The single-dash form is recognised as --osc here: the complaint is that parts does not
        // take it, not that it is unknown.
        QTest::newRow("option of another command as typed")
            << QStringList{"parts", "-osc", "12"} << 2 << "" << "parts does not take -osc.";
        // Joined short options are taken apart as getopt does.
        QTest::newRow("joined letters") << QStringList{"--sim", "-qv", "info"} << 2 << ""
                                        << "-q and -v exclude each other";
        // -q is accepted and -o would take x.hex as its value, so the message must name -o alone
        // and not the joined "-qo".
        QTest::newRow("a letter of another command among joined ones")
            << QStringList{"--sim", "-qo", "x.hex", "info"} << 2 << "" << "info does not take -o.";
        QTest::newRow("port that does not open")
            << QStringList{"--port", "/dev/kelvra-no-such-port", "--osc", "12", "info"} << 1 << ""
            << "Error Setting Comm Port:";
    }
    // A failing check leaves the slot at once. The texts are therefore compared before the status,
    // so that a failure shows what the program printed and not just two numbers.
    void usage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, stdoutHas);
        QFETCH(QString, stderrHas);
        const CliRun run = cli(arguments);
        // Every text contains the empty one, so a row with an empty expected text checks nothing
        // on that stream.
        QVERIFY2(run.err.contains(stderrHas), qPrintable(run.err));
        QVERIFY2(run.out.contains(stdoutHas), qPrintable(run.out));
        QCOMPARE(run.exitCode, exitCode);
    }

    // "help COMMAND" and "COMMAND --help" print the same usage: the command's
    // own options and the shared ones it reads, and no other.
    void commandHelp_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("has");
        QTest::addColumn<QStringList>("lacks");
        // Shared by the commands that need both options. The whole sentence with its line end is
        // compared, so a change of the default frequency shows up here.
        const QString needsBoth = QStringLiteral(
            "Needs --part NUMBER and --osc MHZ (with --sim, --osc defaults to 11.0592).\n");
        QTest::newRow("read") << "read" << QStringList{"Usage: kelvra-cli read -o FILE", "--output", "--start", "KELVRA_PORT", needsBoth}
                              << QStringList{"--erase", "--yes", "--write"};
        QTest::newRow("program") << "program" << QStringList{needsBoth} << QStringList{};
        // "--part NUMBER and" in the last list catches the longer sentence that read and program
        // get, which would be wrong for a command that needs only the oscillator.
        QTest::newRow("protect") << "protect" << QStringList{"--write", "--yes", "--osc", "Needs --osc MHZ"}
                                 << QStringList{"--start", "--output", "--part NUMBER and"};
        // "KELVRA_" is the common start of the three variables, so one entry rules out all of
        // them.
        QTest::newRow("ports lists every port whatever KELVRA_PORT says")
            << "ports" << QStringList{"--port"} << QStringList{"KELVRA_", "--osc"};
        // The dashes matter: the usage line itself contains "parts", which would match a bare
        // "part" but does not match "--part".
        QTest::newRow("parts") << "parts" << QStringList{"Usage: kelvra-cli parts", "--quiet"}
                               << QStringList{"--port", "--part", "KELVRA_", "Needs"};
    }
    void commandHelp()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, has);
        QFETCH(QStringList, lacks);
        const CliRun help = cli({QStringLiteral("help"), command});
        QCOMPARE(help.exitCode, 0);
        const CliRun option = cli({command, QStringLiteral("--help")});
        QCOMPARE(option.exitCode, 0);
        // With both outputs equal, the checks below on one of them hold for the other as well.
        QCOMPARE(option.out, help.out);
        for (const QString &text : has)
            QVERIFY2(help.out.contains(text), qPrintable(text + QStringLiteral(" missing in\n") + help.out));
        for (const QString &text : lacks)
            QVERIFY2(!help.out.contains(text), qPrintable(text + QStringLiteral(" shown in\n") + help.out));
    }

    // KELVRA_PORT, KELVRA_PART and KELVRA_OSC stand in for missing options.
    void environmentDefaults_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("part") << QStringList{"KELVRA_PART=KX99"} << QStringList{"--sim", "info"} << 2
                              << "Unknown part 'KX99'";
        // The variable keeps the value that was refused in the row above, so status 0 proves that
        // the option wins and the variable is not checked.
        QTest::newRow("--part overrides it") << QStringList{"KELVRA_PART=KX99"}
                                             << QStringList{"--sim", "--part", "KX16-A", "info"} << 0
                                             << "Part Info Read OK.";
        QTest::newRow("oscillator") << QStringList{"KELVRA_OSC=41"} << QStringList{"--sim", "info"} << 2
                                    << "Must be between 1 MHz and 40 Mhz.";
        // The message has to name the variable, since the user never typed --osc.
        QTest::newRow("oscillator in exponent form") << QStringList{"KELVRA_OSC=1e1"}
                                                     << QStringList{"--sim", "info"} << 2
                                                     << "KELVRA_OSC takes the frequency in MHz";
        QTest::newRow("--osc overrides it") << QStringList{"KELVRA_OSC=41"}
                                            << QStringList{"--sim", "--osc", "12", "info"} << 0
                                            << "Part Info Read OK.";
        // The device name in the message proves that the port was taken from the variable.
        QTest::newRow("port") << QStringList{"KELVRA_PORT=/dev/kelvra-env-port", "KELVRA_OSC=12"}
                              << QStringList{"info"} << 1 << "/dev/kelvra-env-port";
        // The line end in the name must come out as a backslash and an "n", so that a device name
        // cannot split the message into extra lines.
        QTest::newRow("port with a line end in its name")
            << QStringList{"KELVRA_PORT=/dev/kelvra-env\nport", "KELVRA_OSC=12"} << QStringList{"info"} << 1
            << "Error Setting Comm Port:\n/dev/kelvra-env\\nport does not exist.";
        QTest::newRow("--sim stands in for it") << QStringList{"KELVRA_PORT=/dev/kelvra-env-port"}
                                                << QStringList{"--sim", "info"} << 0 << "Part Info Read OK.";
        // info would fail with each of these values; parts must not even look at them.
        QTest::newRow("a command that takes none of them")
            << QStringList{"KELVRA_PORT=/dev/kelvra-env-port", "KELVRA_PART=KX99", "KELVRA_OSC=99"}
            << QStringList{"parts"} << 0 << "";
    }
    void environmentDefaults()
    {
        QFETCH(QStringList, variables);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrHas);
        const CliRun run = cli(arguments, variables);
        QVERIFY2(run.err.contains(stderrHas), qPrintable(run.err));
        QCOMPARE(run.exitCode, exitCode);
    }

    // Has to run before partComesFromTheEditedSettings, which stores another parts table in the
    // same folder. The whole of stdout is compared, so an extra line fails too.
    void infoFromTheBuiltInPart()
    {
        const CliRun run = cli({QStringLiteral("--sim"), QStringLiteral("info")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("Manufacturer ID: 15 (Vantrel)\nDevice ID1: C2\nDevice ID2: 40\n"));
        QVERIFY2(run.err.contains(QStringLiteral("Part Info Read OK.")), qPrintable(run.err));
    }

    void partComesFromTheEditedSettings()
    {
        {
            // The inner block ends the life of the QSettings object, whose destructor writes the
            // file. Without it the program could start before the values are on disk.
            QSettings store(QDir(config.path()).filePath(QStringLiteral("Kelvra/Kelvra.conf")),
                            QSettings::IniFormat);
            // Keys and values are paired by position, so both lists must keep the same length and
            // order.
            const QStringList keys{"Number", "Name", "Family", "Size", "Dip", "PLCC", "QFP", "MaxFreq"};
            const QStringList values{"KX16-Z", "16K Test Micro", "F1", "16384", "True", "False", "False", "24"};
            for (int k = 0; k < keys.size(); ++k)
                store.setValue(QStringLiteral("Part 1/") + keys[k], values[k]);
            // An entry with nothing but its number must not keep the part before it from being
            // found.
            store.setValue(QStringLiteral("Part 2/Number"), QStringLiteral("Empty"));
        }
        // The name is given in lower case although it is stored as KX16-Z: parts are found
        // whatever the case.
        const CliRun run = cli({QStringLiteral("--sim"), QStringLiteral("--part"), QStringLiteral("kx16-z"),
                             QStringLiteral("info")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.endsWith(QStringLiteral("Device ID2: 10\n")), qPrintable(run.out));

        // The edited part's own limit applies to the oscillator.
        const CliRun tooFast = cli({QStringLiteral("--sim"), QStringLiteral("--part"), QStringLiteral("KX16-Z"),
                                 QStringLiteral("--osc"), QStringLiteral("25"), QStringLiteral("info")});
        // 25 lies above the stored limit of 24 but below the 40 MHz seen in usage_data, so only
        // the stored part can be the reason for the refusal.
        QCOMPARE(tooFast.exitCode, 2);
        QVERIFY2(tooFast.err.contains(QStringLiteral("between 1 MHz and 24 Mhz.")), qPrintable(tooFast.err));
        // KX8-A is a built-in part, yet it is refused here: a stored table replaces the built-in
        // one and does not add to it.
        QCOMPARE(cli({QStringLiteral("--sim"), QStringLiteral("--part"), QStringLiteral("KX8-A"),
                      QStringLiteral("info")}).exitCode, 2);
    }

    // Letters joined as getopt takes them: -q with -o and its value "-".
    void joinedShortOptions_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("quiet");
        // Taken apart from the left: q has no value, o has one, so the rest of the word, "-",
        // becomes the output name and the data goes to stdout.
        QTest::newRow("-qo-") << QStringList{"-qo-"} << true;
        QTest::newRow("-q -o-") << QStringList{"-q", "-o-"} << true;
        QTest::newRow("-o- alone") << QStringList{"-o-"} << false;
        // Nothing follows the o in its own word, so the next argument is its value.
        QTest::newRow("-qo -") << QStringList{"-qo", "-"} << true;
    }
    void joinedShortOptions()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, quiet);
        // Not run through cli(), because the table stored there by the test before has no KX8-A.
        const CliRun run = runCli(QStringList{"--sim", "--part", "KX8-A", "read", "--end", "000F"} + options);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // --end is inclusive: 0000 to 000F are 16 bytes, hence the count 10. The count and sixteen
        // FF bytes add up to 1000 hex, whose low byte is 00, so the checksum is 00.
        QCOMPARE(run.out, QStringLiteral(":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\r\n:00000001FF\r\n"));
        // Checked both ways: with -q stderr must be empty, and without it there must be messages,
        // even though the data itself goes to stdout.
        QCOMPARE(run.err.isEmpty(), quiet);
    }

    // Defined below the class, but it is the place of these declarations that decides when they
    // run.
    void progressOnATerminal_data();
    void progressOnATerminal();
    void progressWithoutTerminalGrowsLinearly_data();
    void progressWithoutTerminalGrowsLinearly();
    void progressOfADisplayReadIsFolded();

    void protectThroughTheSimulatorProgramOnCom3()
    {
        // Stays in scope to the end of the test, since the program opens this device only in the
        // last run.
        const BuiltSim sim({QStringLiteral("--part"), QStringLiteral("KX16-A")});
        const QString pty = sim.port();
        QVERIFY2(pty.startsWith(QStringLiteral("/dev/")), qPrintable(pty));

        // Com3 points at the simulator through the settings store.
        QVERIFY(cli({QStringLiteral("--version")}).exitCode == 0);
        // The folder may not exist yet when this test is run alone; mkpath also succeeds when it
        // is already there.
        QDir(config.path()).mkpath(QStringLiteral("Kelvra"));
        QFile conf(QDir(config.path()).filePath(QStringLiteral("Kelvra/Kelvra.conf")));
        // Opening with WriteOnly empties the file, so the parts table stored by the earlier test
        // is gone and only the ports remain.
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[Ports]\nCom1=/dev/ttyS0\nCom2=/dev/ttyS1\nCom3=" + pty.toLocal8Bit()
                   + "\nCom4=/dev/ttyACM0\n");
        // Closing flushes the text to disk before the program reads it.
        conf.close();

        // "com3" in lower case must find the key Com3 and, through it, the simulator's device.
        const CliRun run = cli({QStringLiteral("--port"), QStringLiteral("com3"), QStringLiteral("--osc"),
                             QStringLiteral("11.0592"), QStringLiteral("protect")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Compared exactly, including the two blanks after "Programming,".
        QCOMPARE(run.out, QStringLiteral("Vector: FF\nStatus: FF\n"
                                         "Security: Allow Part Programming,  Allow Part Read, Allow MOVX\n"));
        QVERIFY2(run.err.contains(QStringLiteral("Boot Vector Read OK.")), qPrintable(run.err));
    }
};

void TestCli::progressOnATerminal_data()
{
    QTest::addColumn<QString>("term"); // empty: no TERM at all
    // True where the terminal can redraw a line in place.
    QTest::addColumn<bool>("bar");
    QTest::newRow("xterm") << "xterm" << true;
    // Emacs's shell: "\r" and "ESC[K" would show as they are.
    QTest::newRow("dumb") << "dumb" << false;
    QTest::newRow("no TERM") << "" << false;
}

// stderr on a terminal: the bar is redrawn in place where the terminal can,
// else the progress comes as plain lines.
void TestCli::progressOnATerminal()
{
    QFETCH(QString, term);
    QFETCH(bool, bar);
    int terminal = -1;
    int side = -1;
    // Creates a pseudo-terminal: the program writes to "side", which it sees as a real terminal,
    // and the test reads the same output from "terminal".
    QVERIFY(::openpty(&terminal, &side, nullptr, nullptr, nullptr) == 0);
    // The built-in parts table: this test's own settings hold an edited one.
    QTemporaryDir settings;
    QProcessEnvironment env = isolatedEnvironment(settings.path());
    // Removed first, so that the row without a TERM does not inherit one from the shell that runs
    // the tests.
    env.remove(QStringLiteral("TERM"));
    if (!term.isEmpty())
        env.insert(QStringLiteral("TERM"), term);
    QProcess process;
    process.setProcessEnvironment(env);
    // Runs in the child just before the program is executed, after QProcess has set up its own
    // pipes, and so puts the terminal in place of the stderr pipe. Only async-signal-safe calls
    // such as dup2 are allowed here.
    process.setChildProcessModifier([side] { ::dup2(side, STDERR_FILENO); });
    process.start(builtProgram(QStringLiteral("kelvra-cli")),
                  {"--sim", "--part", "KX8-A", "read", "-o", QDir(settings.path()).filePath("tty.hex")});
    ::close(side);
    QByteArray shown;
    pollfd ready{terminal, POLLIN, 0};
    char chunk[4096];
    // Read as it comes, so that a full terminal never holds the program up.
    for (bool finished = false; !finished;) {
        // Waits at most 20 ms, then the terminal is emptied. The result is kept in a variable so
        // that one more pass collects the last output after the program has ended.
        finished = process.waitForFinished(20);
        while (::poll(&ready, 1, 0) > 0) {
            // Once the program has gone, poll keeps reporting the hang-up while read returns an
            // error or nothing; without the break below, the inner loop would never end.
            const ssize_t got = ::read(terminal, chunk, sizeof chunk);
            if (got <= 0)
                break;
            shown.append(chunk, got);
        }
    }
    ::close(terminal);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(shown.contains("Flash Read OK."), shown.constData());
    // This sequence clears to the end of the line and appears only when the bar is redrawn in
    // place.
    QCOMPARE(shown.contains("\033[K"), bar);
    QCOMPARE(shown.contains(" B/s "), bar);
    // The program ends its line with "\n" and the terminal turns that into "\r\n"; the piped runs
    // in the other tests see the plain "\n".
    QCOMPARE(shown.contains("Reading Flash 100%\r\n"), !bar);
}

void TestCli::progressWithoutTerminalGrowsLinearly_data()
{
    QTest::addColumn<int>("copies");

    // Twenty and forty copies of a 64 KB image: the folded output does not grow with the file.
    QTest::newRow("20 copies") << 20;
    QTest::newRow("40 copies") << 40;
}

// Converts a large file with stderr on a pipe. The bound of 30 lines is the same for both rows:
// one first text, up to ten tenths and one final message make 12 lines, or 24 for reader and
// writer together.
void TestCli::progressWithoutTerminalGrowsLinearly()
{
    QFETCH(int, copies);

    QByteArray image;
    // 65536 / 16 gives 4096 records of 45 characters, line end included, so a copy is 184320 bytes
    // and twenty copies about 3.7 MB.
    for (int address = 0; address < 0x10000; address += 16) {
        // Builds count, address and type in one number: address 1230 hex gives 10123000, the bytes
        // 10 12 30 00. The leading 1 keeps the number at eight digits, which fromHex needs to give
        // four bytes.
        QByteArray record = QByteArray::fromHex(QByteArray::number(0x10000000 | address << 8, 16));
        record += QByteArray(16, '\x5A');
        int sum = 0;
        for (const char byte : record)
            sum += quint8(byte);
        // The checksum brings the low byte of the sum to zero. For address 0, 10 hex plus sixteen
        // times 5A is 5B0, so it is 50 hex, as B0 + 50 = 100.
        record += char(-sum);
        image += ':' + record.toHex().toUpper() + "\r\n";
    }
    const QString in = QDir(config.path()).filePath(QStringLiteral("copies.hex"));
    const QString out = QDir(config.path()).filePath(QStringLiteral("out.hex"));
    QFile file(in);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int copy = 0; copy < copies; ++copy)
        file.write(image);
    // The end record closes an Intel HEX file, so it is written once after the last copy and is
    // not part of the image.
    file.write(":00000001FF\r\n");
    file.close();

    const CliRun run = cli({"convert", in, out});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.endsWith(QStringLiteral("File Saved OK\n")), qPrintable(run.err.right(200)));
    QVERIFY(run.err.contains(QStringLiteral("File Loaded OK\n")));
    // The first text, a line per 10 % and the final message, for each of the reader and the writer.
    QVERIFY2(run.err.count(QLatin1Char('\n')) < 30, qPrintable(run.err));
    // Nothing may stand between the first text and the first tenth; a dotted text that slipped
    // through would break this match.
    QVERIFY2(run.err.contains(QStringLiteral("Reading Hex File\nReading Hex File 10%\n")),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("Saving Hex File 90%\n")), qPrintable(run.err));
}

// A read's dotted texts come between block texts: the fold starts again after
// each block, and still gives each tenth of the whole read once.
void TestCli::progressOfADisplayReadIsFolded()
{
    const QString out = QDir(config.path()).filePath(QStringLiteral("read.hex"));
    // The built-in parts table: this test's own settings hold an edited one.
    const CliRun run = runCli({"--sim", "--part", "KX64-A", "read", "-o", out});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains(QStringLiteral("Flash Read OK.\n")), qPrintable(run.err));
    // One text for each block: these are not folded, unlike the dotted ones between them.
    QCOMPARE(run.err.count(QStringLiteral("Reading Block at: ")), 64);
    // The "%" and line end after the number keep 10 from matching the line for 100. A count of
    // exactly 1 catches both a missing tenth and one repeated after a block.
    for (int percent = 10; percent <= 100; percent += 10)
        QCOMPARE(run.err.count(QStringLiteral("Reading Flash %1%\n").arg(percent)), 1);
    // The 64 block texts and ten tenths make 74 lines, so the bound leaves room for other messages
    // but not for several lines more per block.
    QVERIFY2(run.err.count(QLatin1Char('\n')) < 200, qPrintable(run.err));
    // The dot right after "Flash" occurs only in the dotted texts; "Flash Read OK." and the lines
    // with a percentage do not match.
    QVERIFY(!run.err.contains(QStringLiteral("Reading Flash.")));

    // -v keeps every text whole.
    const CliRun verbose = runCli({"--sim", "--part", "KX64-A", "-v", "read", "-o", out});
    QCOMPARE(verbose.exitCode, 0);
    // The line end makes only texts with exactly four dots count, one for each of the 64 blocks.
    QCOMPARE(verbose.err.count(QStringLiteral("Reading Flash....\n")), 64);
}

// Runs with a QCoreApplication, so no display is needed. The include after it brings in the moc
// output, which a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"

// The options of the kelvra program.
#include "mainwindow/commandline.h"

#include <QProcess>
#include <QTest>

// Checks the command line twice over: the parser by calling it directly, and the finished program
// by running it as a child process. The direct tests compare the parsed options and the help text.
// The child process shows what a shell would see, that is the exit code and the words on stdout or
// stderr. Both tables name the arguments without the program itself, and their rows share no
// state.
class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("simulate");
        QTest::addColumn<QString>("simPart");
        QTest::addColumn<bool>("simPace");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("refused");

        QTest::newRow("none") << QStringList{} << false << "" << false << false << false;
        QTest::newRow("simulate") << QStringList{"--simulate"} << true << "" << false << false << false;
        // The arguments hold no --simulate, yet simulate is expected to be true: naming a part is
        // enough to switch the simulator on. The same goes for --sim-pace below.
        QTest::newRow("part implies simulate")
            << QStringList{"--sim-part", "KX8-A"} << true << "KX8-A" << false << false << false;
        QTest::newRow("pace implies simulate")
            << QStringList{"--sim-pace"} << true << "" << true << false << false;
        QTest::newRow("help") << QStringList{"--help"} << false << "" << false << true << false;
        QTest::newRow("unknown option") << QStringList{"--simulat"} << false << "" << false << false << true;
        QTest::newRow("part without number") << QStringList{"--sim-part"} << false << "" << false << false << true;
        QTest::newRow("stray argument") << QStringList{"file.hex"} << false << "" << false << false << true;
    }

    void options()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, simulate);
        QFETCH(QString, simPart);
        QFETCH(bool, simPace);
        QFETCH(bool, help);
        QFETCH(bool, refused);

        // The parser expects the program name first, as in argv, so the help row arrives as
        // "kelvra", "--help".
        const KelvraOptions options = parseCommandLine(QStringList{"kelvra"} + arguments);
        QCOMPARE(!options.error.isEmpty(), refused);
        // A refused row ends here, so the false and empty values in its other columns are never
        // compared.
        if (refused)
            return;
        QCOMPARE(options.simulate, simulate);
        QCOMPARE(options.simPart, simPart);
        QCOMPARE(options.simPace, simPace);
        QCOMPARE(options.help, help);
    }

    void theProgramEndsWithItsExitStatus_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output"); // part of stdout, or of stderr when refused
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: kelvra [options]";
        QTest::newRow("help lists the options") << QStringList{"--help"} << 0 << "--sim-part <NUMBER>";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "kelvra 2.10\n";
        QTest::newRow("unknown option") << QStringList{"--simulat"} << 2 << "Unknown option 'simulat'.";
        QTest::newRow("unknown part") << QStringList{"--sim-part", "KX99"} << 2 << "Unknown part 'KX99'.";
        // Qt's own words would be "Reinstalling the application may fix this problem", and SIGABRT.
        QTest::newRow("no display") << QStringList() << 1
                                    << "kelvra: No display was found (neither DISPLAY nor WAYLAND_DISPLAY is "
                                       "set), so the window cannot open. kelvra-cli does the same jobs without "
                                       "one: see 'kelvra-cli --help'.\n";
    }

    // Run without any display, on the platform that needs one: these must end
    // before a window could be made, or say that there is no display.
    void theProgramEndsWithItsExitStatus()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);

        QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"})
            noDisplay.remove(QLatin1String(name));
        // Set explicitly so that a platform inherited from the test run, such as offscreen, cannot
        // stand in for the missing display.
        noDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess kelvra;
        kelvra.setProcessEnvironment(noDisplay);
        // The directory comes from the environment of the test run; with KELVRA_BIN_DIR unset the
        // path shrinks to "/kelvra".
        kelvra.start(qEnvironmentVariable("KELVRA_BIN_DIR") + QStringLiteral("/kelvra"), arguments);
        // Also fails when the program could not be started, or when it is still running after 20
        // seconds, for instance because a window did open.
        QVERIFY(kelvra.waitForFinished(20000));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(kelvra.exitStatus(), QProcess::NormalExit);
        QCOMPARE(kelvra.exitCode(), exitCode);
        // Only the stream that belongs to the exit code is searched, so a refusal printed on
        // stdout fails the row.
        const QString shown = QString::fromLocal8Bit(exitCode == 0 ? kelvra.readAllStandardOutput()
                                                                   : kelvra.readAllStandardError());
        QVERIFY2(shown.contains(output), qPrintable(shown));
    }

    void helpNamesEveryOption()
    {
        const QString help = commandLineHelp();
        // The option doubles as the failure message, which then names the one missing from the
        // help.
        for (const char *option : {"--simulate", "--sim-part", "--sim-pace", "--help"})
            QVERIFY2(help.contains(QLatin1String(option)), option);
    }
};

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"

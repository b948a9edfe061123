// kelvra-station as a program: a job file that is refused says why, naming
// the key, before any window opens, so does a missing display, and SIGTERM
// ends it as 143.

#include "sim/simulator.h"
#include "tests/image/fixturefile.h"
#include "tests/station/stationfixture.h"
#include "tests/support/cliprocess.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Runs the built station as a child process and judges it by its exit code and its stderr. A
// refused job file ends it with 2 when the fault is in the keys or the ports and with 3 when it is
// in the image; a missing display gives 1.
class TestStationCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusesABadJobFile_data()
    {
        QTest::addColumn<QByteArray>("job");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");

        // The rows copy this text before editing it, since QByteArray::replace works in place. No
        // row writes fw.hex, so the wrong key has to be refused before the image is looked for, or
        // its row would not end with 2.
        const QByteArray good = "[job]\nimage=fw.hex\npart=KX8-A\nosc=11.0592\nports=/dev/ttyUSB0\n";
        QTest::newRow("wrong key") << good + "prots=/dev/ttyUSB1\n" << 2
                                   << "[job] prots: not a key of a job file; [job] takes name, image, part,";
        // The ports are read before the image is loaded.
        QTest::newRow("one device, two names")
            << QByteArray(good).replace("fw.hex", "notes.txt").replace("ttyUSB0", "ttyUSB0, /dev/../dev/ttyUSB0")
            << 2 << "[job] ports: /dev/ttyUSB0 and /dev/../dev/ttyUSB0 are one";
        // %1 becomes the temporary folder, known only when the row runs: a relative image name is
        // expected to resolve against the job file's folder.
        QTest::newRow("missing image") << QByteArray(good).replace("fw.hex", "gone.hex") << 3
                                       << "[job] image: cannot read %1/gone.hex: No such file";
        QTest::newRow("image not Intel HEX") << QByteArray(good).replace("fw.hex", "notes.txt") << 3
                                             << "[job] image: Invalid HEX Record";
    }

    void refusesABadJobFile()
    {
        QFETCH(QByteArray, job);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        QTemporaryDir folder;
        writeFixture(QDir(folder.path()).filePath(QStringLiteral("notes.txt")), "not an image\n");
        const QString name = QDir(folder.path()).filePath(QStringLiteral("line.ini"));
        writeFixture(name, job);
        // No display is needed to be told.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // An inherited platform such as offscreen would let Qt start without a display, and the
        // rows would no longer show that the refusal comes first.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        const CliRun run = runProgram(builtProgram(QStringLiteral("kelvra-station")), {name}, environment);
        QCOMPARE(run.exitCode, exitCode);
        const QString expected = QStringLiteral("kelvra-station: The job file %1 is refused: ").arg(name)
            + error.arg(folder.path());
        // Only the start is compared: the wrong key's text stops at "part," and leaves the rest of
        // the list open.
        QVERIFY2(run.err.startsWith(expected), qPrintable(run.err));
    }

    // Qt's own words would be "Reinstalling the application may fix this
    // problem", and SIGABRT: the program says what is missing, and how to run
    // the job without it.
    void saysThereIsNoDisplay_data()
    {
        QTest::addColumn<bool>("givesTheJob");
        QTest::newRow("with the job file") << true;
        QTest::newRow("asking for it") << false;
    }
    void saysThereIsNoDisplay()
    {
        QFETCH(bool, givesTheJob);
        QTemporaryDir folder;
        writeFixture(QDir(folder.path()).filePath(QStringLiteral("fw.hex")), ":00000001FF\n");
        // The space makes the quotes in the suggested command matter: unquoted, a shell would
        // split this path into two arguments.
        const QString job = QDir(folder.path()).filePath(QStringLiteral("line 4.ini"));
        writeFixture(job, "[job]\nimage=fw.hex\npart=KX8-A\nosc=11.0592\nports=/dev/ttyUSB0\n");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        const CliRun run = runProgram(builtProgram(QStringLiteral("kelvra-station")),
                                      givesTheJob ? QStringList{job} : QStringList(), environment);
        QCOMPARE(run.exitCode, 1);
        // The whole of stderr is compared, so a line of Qt's own beside the message fails the
        // test.
        QCOMPARE(run.err, QStringLiteral("kelvra-station: No display was found (neither DISPLAY nor WAYLAND_DISPLAY "
                                         "is set), so the station window cannot open. To run the job without "
                                         "one: kelvra-cli --job %1 --repeat\n")
                              .arg(givesTheJob ? QLatin1Char('\'') + job + QLatin1Char('\'') : QStringLiteral("JOB")));
    }

    void aSignalEndsTheStation()
    {
        QTemporaryDir folder;
        SimulatorOptions paced;
        paced.flashSize = 8192;
        paced.pace = true;
        Simulator board(paced);
        writeCountingImage(QDir(folder.path()).filePath(QStringLiteral("fw.hex")), 1024);
        const QString job = QDir(folder.path()).filePath(QStringLiteral("line.ini"));
        writeFixture(job, "[job]\nimage=fw.hex\npart=KX8-A\nosc=11.0592\nlog=line.jsonl\nports="
                              + board.portName().toUtf8() + '\n');
        // Started by hand because the signal has to arrive while the program runs. Declared after
        // the folder and the board, it is destroyed first, and QProcess then kills a child still
        // running after a failed check.
        QProcess station;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        station.setProcessEnvironment(environment);
        station.start(builtProgram(QStringLiteral("kelvra-station")), {job});
        QVERIFY(station.waitForStarted());
        // The window opens stopped, waiting for the operator's Start; the
        // window's tests show the same stop while boards are programmed.
        QTest::qWait(500);
        // Guards the kill below: processId() is 0 once the process has ended, and kill() with pid
        // 0 signals the caller's whole process group, this test included.
        QCOMPARE(station.state(), QProcess::Running);
        ::kill(pid_t(station.processId()), SIGTERM);
        QVERIFY(station.waitForFinished(10'000));
        // Dying of the signal itself would be reported as CrashExit; NormalExit shows that the
        // program handled SIGTERM and returned 128 + 15 = 143.
        QCOMPARE(station.exitStatus(), QProcess::NormalExit);
        QCOMPARE(station.exitCode(), 143);
        QVERIFY(board.receivedCommands().isEmpty());
    }
};

// The windows belong to the child process, so a QCoreApplication is enough here and the test
// itself needs no display.
QTEST_GUILESS_MAIN(TestStationCommand)
#include "tst_stationcommand.moc"

/*
 * Takes one number from a line database through the station window, and checks it in the window's
 * head and in the stored record. The database, its line setup and the counter are made first,
 * because the job file given to the window names them.
 */
#include "tests/station/stationfixture.h"
#include "tests/support/cliprocess.h"
#include "tests/support/postgresserver.h"

#include <QPushButton>

// The station window with a line database: its head shows the line's
// counter, the next number when it starts and then the last this station took.
class TestStationLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headShowsTheLineCounter()
    {
        if (!PostgresServer::installed())
            QSKIP("PostgreSQL 15 is not installed (scripts/setup.sh installs it)");
        PostgresServer server;
        QVERIFY2(server.running(), qPrintable(server.error()));
        QCOMPARE(server.psql(QStringLiteral("CREATE DATABASE kelvra")).first, 0);
        server.useDatabase(QStringLiteral("kelvra"));
        StationFixture line(1);
        QCOMPARE(runCli({QStringLiteral("line"), QStringLiteral("init"), QStringLiteral("--line"), server.conninfo()}).exitCode, 0);
        QCOMPARE(runCli({QStringLiteral("line"), QStringLiteral("counter"), QStringLiteral("main"), QStringLiteral("--start"),
                         QStringLiteral("500"), QStringLiteral("--line"), server.conninfo()})
                     .exitCode,
                 0);
        // The station's spool in the test's folder.
        qputenv("XDG_STATE_HOME", QFile::encodeName(line.path(QStringLiteral("state"))));

        const auto window = line.openWindow("[serial]\ncounter=main\nat=1FF0\n[line]\ndatabase=" + server.conninfo().toUtf8()
                                            + "\nstation=window\n");
        auto *counter = window->findChild<QLabel *>(QStringLiteral("lblCounter"));
        // isHidden() asks about the label's own flag, so it does not pass merely because a parent
        // is not shown.
        QVERIFY(counter && counter->isHidden());
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("cmdStartStop")), Qt::LeftButton);
        // Read straight after the click, without waiting: Start itself has to fill in the label.
        // Showing 500 as next must not use it up, since the board then takes 500.
        QCOMPARE(counter->text(), QStringLiteral("Counter 'main' of the line: next 500"));
        QVERIFY(counter->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(counter->text(), QStringLiteral("Counter 'main' of the line: 500 taken last here"), 20'000);
        // The station name matches the job's station key. A second record would add a line to the
        // output and fail the comparison.
        QCOMPARE(server.psql(QStringLiteral("SELECT serial FROM kelvra.records WHERE station = 'window'")).second,
                 QStringLiteral("500"));
        window->stopAndClose();
    }
};

QTEST_MAIN(TestStationLine)
#include "tst_stationline.moc"

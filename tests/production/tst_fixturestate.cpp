#include "production/fixturestate.h"

#include <QTest>

// The fixture's state machine, case by case, with the times given as a fake
// clock would give them. A script is a list of steps, each giving what the
// state machine then says:
//   answer@T, silent@T  a presence probe at T seconds     -> the phase
//   ready@T             may the job start at T?            -> yes / no
//   start, pass, fail   the job starts, passes, fails      -> the phase
//   notrun              the job never reached the board    -> the phase
//   again               the operator asks for a new run    -> the phase
//   off, on             the fixture is switched off, on    -> the phase
class TestFixtureState : public QObject
{
    Q_OBJECT

private:
    static QString phaseName(FixtureState::Phase phase)
    {
        switch (phase) {
        case FixtureState::Phase::Empty: return QStringLiteral("empty");
        case FixtureState::Phase::Arrived: return QStringLiteral("arrived");
        case FixtureState::Phase::Working: return QStringLiteral("working");
        case FixtureState::Phase::Passed: return QStringLiteral("passed");
        case FixtureState::Phase::Failed: return QStringLiteral("failed");
        }
        return {};
    }

    static QString run(FixtureState &state, const QString &script)
    {
        QStringList said;
        for (const QString &step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString event = step.section(QLatin1Char('@'), 0, 0);
            const double at = step.section(QLatin1Char('@'), 1).toDouble();
            if (event == QLatin1String("ready")) {
                said.append(state.readyToStart(at) ? QStringLiteral("yes") : QStringLiteral("no"));
                continue;
            }
            if (event == QLatin1String("answer") || event == QLatin1String("silent"))
                state.probed(event == QLatin1String("answer"), at);
            else if (event == QLatin1String("start"))
                state.jobStarted();
            else if (event == QLatin1String("pass") || event == QLatin1String("fail"))
                state.jobEnded(event == QLatin1String("pass"));
            else if (event == QLatin1String("notrun"))
                state.jobNotRun();
            else if (event == QLatin1String("off") || event == QLatin1String("on"))
                state.switchOff(event == QLatin1String("off"));
            else if (event == QLatin1String("again"))
                state.runAgain();
            else
                qFatal("unknown step %s", qPrintable(step));
            said.append(phaseName(state.phase()));
        }
        return said.join(QLatin1Char(' '));
    }

private Q_SLOTS:
    void script_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("said");
        QTest::newRow("a board put on is given time to sit")
            << "answer@10 ready@10.1 ready@10.2 start" << "arrived no yes working";
        QTest::newRow("a board that bounced off is waited for again")
            << "answer@0 silent@0.5 ready@1 answer@1 ready@1.1" << "arrived empty no arrived no";
        QTest::newRow("a passed board stays done while it answers")
            << "answer@0 start pass answer@1 answer@1.5 ready@9" << "arrived working passed passed passed no";
        QTest::newRow("a failed board is not run again while it answers")
            << "answer@0 start fail answer@1 ready@9" << "arrived working failed failed no";
        QTest::newRow("taken off, a new board gets a job")
            << "answer@0 start pass silent@1 answer@2 ready@2.3 start"
            << "arrived working passed empty arrived yes working";
        QTest::newRow("the operator runs a done board again")
            << "answer@0 start fail again answer@3 ready@3.2 start" << "arrived working failed empty arrived yes working";
        QTest::newRow("asking again for a board with no result changes nothing")
            << "answer@0 again start again" << "arrived arrived working working";
        QTest::newRow("no probe is asked while the job runs")
            << "answer@0 start silent@1 answer@2 pass" << "arrived working working working passed";
        QTest::newRow("a job that never reached its board leaves it waiting for one")
            << "answer@0 start notrun ready@5 start pass" << "arrived working arrived yes working passed";
        QTest::newRow("a fixture switched off hears no board and starts none")
            << "answer@0 off ready@1 answer@2 ready@3 start on answer@4 ready@4.2 start"
            << "arrived empty no empty no empty empty arrived yes working";
        QTest::newRow("a board with its result keeps it while switched off")
            << "answer@0 start pass off silent@1 on answer@2 ready@9" << "arrived working passed passed passed passed passed no";
        QTest::newRow("a job that did not start cannot end")
            << "pass answer@0 fail" << "empty arrived arrived";
    }

    void script()
    {
        QFETCH(QString, script);
        QFETCH(QString, said);
        FixtureState state;
        QCOMPARE(run(state, script), said);
    }

    // What the loop keeps across a lost port, a restarted server and Stop:
    // the state itself, since only an unanswered probe on an open port
    // changes it. The last result outlives the board.
    void lastResultOutlivesTheBoard()
    {
        FixtureState state;
        QVERIFY(!state.lastPassed());
        run(state, QStringLiteral("answer@0 start pass"));
        const FixtureState kept = state; // a new run of the loop starts from it
        FixtureState resumed = kept;
        QCOMPARE(run(resumed, QStringLiteral("answer@100 ready@200")), QStringLiteral("passed no"));
        QCOMPARE(run(resumed, QStringLiteral("silent@201")), QStringLiteral("empty"));
        QCOMPARE(resumed.lastPassed(), std::optional<bool>(true));
        run(resumed, QStringLiteral("answer@202 start fail"));
        QCOMPARE(resumed.lastPassed(), std::optional<bool>(false));
    }
};

QTEST_APPLESS_MAIN(TestFixtureState)
#include "tst_fixturestate.moc"

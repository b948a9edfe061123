#include "operations/erasetime.h"
#include "production/boardrate.h"
#include "production/jobprogress.h"
#include "production/productionrunner.h"
#include "tests/production/stationfixture.h"

#include <QElapsedTimer>
#include <QTest>

// The one bar of a board's whole job: its steps weighted by their time at the
// line rate, a blank record costing nothing, the erase growing with the clock
// up to its estimate; and the line's boards per hour.
class TestJobProgress : public QObject
{
    Q_OBJECT

private:
    // 1 KB at 0000: its first record holds data, the other 63 are blank.
    static ProductionJob oneRecordJob()
    {
        ProductionJob job = programJob({}, 0x3FF);
        auto image = std::make_shared<DataBuffer>();
        for (int address = 0; address < 16; ++address)
            (*image)[address] = quint8(address);
        job.image = image;
        job.erase = true;
        job.skipBlank = true;
        return job;
    }

private Q_SLOTS:
    void theStepsAreWeightedByTheirTime()
    {
        const auto plan = JobPlan::of(oneRecordJob());
        // 8 KB erased at 11 MHz; one record of 16 bytes sent; 64 display lines read back.
        QCOMPARE(plan->eraseSeconds, double(CalcEraseTime(11, 8192)));
        QCOMPARE(plan->programSeconds.size(), std::size_t(64));
        QCOMPARE(plan->programSeconds.back(), plan->programSeconds.front());
        // A display line (39 characters) for every 16 bytes, against one record's 46.
        const double ratio = plan->verifySeconds / plan->programSeconds.back();
        QVERIFY2(ratio > 50 && ratio < 60, qPrintable(QString::number(ratio)));

        ProductionJob sendAll = oneRecordJob();
        sendAll.skipBlank = false;
        sendAll.erase = false;
        const auto every = JobPlan::of(sendAll);
        QCOMPARE(every->eraseSeconds, 0.0);
        QCOMPARE(every->programSeconds.back(), 64 * every->programSeconds.front());
    }

    void theBarCoversTheWholeJobAndNeverGoesBack()
    {
        const auto plan = JobPlan::of(oneRecordJob());
        const double erase = plan->eraseSeconds;
        const double total = erase + plan->programSeconds.back() + plan->verifySeconds;
        const auto shareAt = [&](double seconds) { return int(100 * seconds / total); };
        JobProgress job(plan);
        job.report(QStringLiteral("Using 19200 baud."), 0, 0);
        QCOMPARE(job.percent(0), 0);
        QCOMPARE(job.step(), JobStep::Other);

        // The erase says nothing while it runs: the clock moves its share.
        job.report(QStringLiteral("This Erase Operation may take up to 105 Seconds."), 0, 1);
        QCOMPARE(job.step(), JobStep::Erase);
        QCOMPARE(job.percent(1 + erase / 2), shareAt(erase / 2));
        QCOMPARE(job.eraseSecondsLeft(11), std::optional<int>(int(std::ceil(erase - 10))));
        job.report(QStringLiteral("Erasing Block 0."), 0, 2);
        // Past its estimate it waits at the end of its share.
        QCOMPARE(job.percent(1 + 2 * erase), shareAt(erase));
        QCOMPARE(job.eraseSecondsLeft(1 + 2 * erase), std::optional<int>(0));
        job.report(QStringLiteral("The Selected Blocks have been Erased."), 0, 20);
        QCOMPARE(job.eraseSecondsLeft(20), std::nullopt);

        // Past the one record with data, the program step has done its work.
        job.report(QStringLiteral("Programming Flash"), 6, 21);
        QCOMPARE(job.step(), JobStep::Program);
        QCOMPARE(job.percent(21), shareAt(erase + plan->programSeconds.back()));
        const int programmed = job.percent(21);
        // The transfer's own percent starts again: the bar does not.
        job.report(QStringLiteral("Flash Programming Successful."), 0, 22);
        job.report(QStringLiteral("Verifying Flash"), 2, 22);
        QCOMPARE(job.step(), JobStep::Verify);
        QVERIFY(job.percent(22) >= programmed);
        job.report(QStringLiteral("Verifying Flash"), 50, 23);
        QCOMPARE(job.percent(23), shareAt(erase + plan->programSeconds.back() + plan->verifySeconds / 2));
        // A text of a step already done changes nothing.
        job.report(QStringLiteral("Programming Flash"), 0, 24);
        QCOMPARE(job.step(), JobStep::Verify);
        job.report(QStringLiteral("Flash Verified OK."), 100, 25);
        QCOMPARE(job.percent(25), 100);
    }

    // The texts a real job reports are the ones the bar knows: it goes
    // through erase, program and verify, in order, and ends full.
    void aRealJobRunsTheBarToItsEnd()
    {
        ProductionJob job = programJob({}, 0x3FF);
        job.simBoards = 1;
        job.erase = true;
        job.skipBlank = true;
        ProductionRunner runner(job);
        JobProgress progress(JobPlan::of(job));
        QElapsedTimer clock;
        clock.start();
        QList<JobStep> steps;
        QList<int> percents;
        connect(&runner, &ProductionRunner::boardWorking, this, [&](int, int, const QString &step, int percent) {
            progress.report(step, percent, clock.elapsed() / 1000.0);
            if (steps.isEmpty() || steps.last() != progress.step())
                steps << progress.step();
            percents << progress.percent(clock.elapsed() / 1000.0);
        });
        ResultRecorder recorder(runner);
        QCOMPARE(runner.prepare().status, 0);
        runner.start();
        QVERIFY(recorder.waitForFinished());
        QCOMPARE(recorder.run.passed.size(), 1);
        QCOMPARE(steps, (QList<JobStep>{JobStep::Other, JobStep::Erase, JobStep::Program, JobStep::Verify}));
        QCOMPARE(percents.last(), 100);
    }

    void boardsPerHour_data()
    {
        QTest::addColumn<QList<double>>("passed");
        QTest::addColumn<double>("now");
        QTest::addColumn<double>("perHour"); // -1: none shown
        QTest::newRow("one board after 3 s") << QList<double>{3} << 3.0 << -1.0;
        QTest::newRow("a burst in the first minute") << QList<double>{10, 10, 10, 10} << 59.0 << -1.0;
        QTest::newRow("since the start, under an hour") << QList<double>{10, 20, 30} << 120.0 << 90.0;
        QTest::newRow("nothing passing brings it down") << QList<double>{10, 20, 30} << 1800.0 << 6.0;
        QTest::newRow("over the last hour only") << QList<double>{100, 200, 4000, 5000} << 5400.0 << 2.0;
        QTest::newRow("an hour after the last board") << QList<double>{100} << 3700.0 << 0.0;
    }

    void boardsPerHour()
    {
        QFETCH(QList<double>, passed);
        QFETCH(double, now);
        QFETCH(double, perHour);
        BoardRate rate;
        for (const double seconds : passed)
            rate.passed(seconds);
        const std::optional<double> shown = rate.perHour(now);
        QCOMPARE(shown.has_value(), perHour >= 0);
        if (shown)
            QCOMPARE(*shown, perHour);
    }
};

QTEST_GUILESS_MAIN(TestJobProgress)
#include "tst_jobprogress.moc"

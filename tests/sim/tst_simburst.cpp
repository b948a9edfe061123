#include "tests/sim/simline.h"

#include <QElapsedTimer>
#include <QTest>

// kelvra-sim --burst: the output is held for a USB adapter's latency timer,
// while the line itself keeps its pace.
class TestSimBurst : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answerWaitsForTheAdaptersTimer()
    {
        SimLine line(SimulatorOptions{.pace = true, .burstSeconds = 0.2});
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(line.exchange(QStringLiteral("U"), 1), QStringLiteral("U"));
        QVERIFY2(timer.elapsed() >= 190, qPrintable(QString::number(timer.elapsed())));
    }

    void lineKeepsItsPaceThroughTheBursts()
    {
        // 400 echoed characters take 0.2 s on the line; held one burst at a
        // time they would take 400 bursts of 16 ms.
        SimLine line(SimulatorOptions{.pace = true, .burstSeconds = 0.016});
        line.link.CommTimeOut = 5;
        const QString text(400, QLatin1Char('U'));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(line.exchange(text, int(text.size())), text);
        QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestSimBurst)
#include "tst_simburst.moc"

/*
 * Checks how CalcFosc turns typed text into an oscillator frequency. An accepted entry gives the
 * number as text, without a unit, and its whole megahertz; a refused one gives an empty text and
 * an error. Both bounds belong to the range, and the upper one is the caller's maxFreq.
 */
#include "base/oscillator.h"

#include <QTest>

class TestOscillator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void calcFosc_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("maxFreq");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("fosc");
        QTest::newRow("crystal with fraction") << "11.0592" << 40 << true << "11.0592" << 11;
        QTest::newRow("fraction dropped, not rounded") << "3.6864" << 40 << true << "3.6864" << 3;
        QTest::newRow("unit after the number") << "11.0592MHz" << 40 << true << "11.0592" << 11;
        QTest::newRow("lower bound included") << "1" << 40 << true << "1" << 1;
        QTest::newRow("upper bound included") << "24" << 24 << true << "24" << 24;
        // The whole part, 24, would pass. The limit is compared with the number as typed, before
        // the fraction is dropped.
        QTest::newRow("just above the part's limit") << "24.1" << 24 << false << "" << 0;
        QTest::newRow("below 1 MHz") << "0.5" << 40 << false << "" << 0;
        QTest::newRow("empty box") << "" << 40 << false << "" << 0;
        QTest::newRow("no number") << "fast" << 40 << false << "" << 0;
        QTest::newRow("negative") << "-5" << 40 << false << "" << 0;
    }
    void calcFosc()
    {
        QFETCH(QString, typed);
        QFETCH(int, maxFreq);
        QFETCH(bool, accepted);
        QFETCH(QString, shown);
        QFETCH(int, fosc);
        const OscillatorCheck check = CalcFosc(typed, maxFreq);
        QCOMPARE(check.accepted, accepted);
        QCOMPARE(check.text, shown);
        // The frequency is compared for accepted entries only, so the 0 in the refused rows is a
        // filler and promises nothing about fosc.
        if (accepted) {
            QCOMPARE(int(check.fosc), fosc);
            QVERIFY(check.error.isEmpty());
        } else {
            // The message names the limit passed in, so a part limited to 24 MHz reports 24 and
            // not 40.
            QCOMPARE(check.error,
                     QStringLiteral("Fosc Frequency is Out of Range. Must be between 1 MHz and %1 Mhz.")
                         .arg(maxFreq));
        }
    }
};

QTEST_APPLESS_MAIN(TestOscillator)
#include "tst_oscillator.moc"

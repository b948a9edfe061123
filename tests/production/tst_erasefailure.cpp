#include "production/erasefailure.h"
#include "tests/support/simulatedpart.h"

#include <QTest>

// What a failed erase is called once its wait has run out: the part's own
// failure while the part is there, the board's absence when nothing answers.
class TestEraseFailure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reason_data()
    {
        QTest::addColumn<bool>("partOn");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the part failed the erase") << true << "Block 3 Erase Failed." << "Block 3 Erase Failed.";
        QTest::newRow("the board was taken off") << false << "Block 0 Erase Failed."
                                                 << "No answer during the erase of block 0; was the board taken off?";
        QTest::newRow("not an erase's failure") << false << "Comm Timeout" << "Comm Timeout";
    }

    void reason()
    {
        QFETCH(bool, partOn);
        QFETCH(QString, status);
        QFETCH(QString, reason);
        SimulatedPart part;
        if (!partOn)
            part.simulator.takeOff();
        QCOMPARE(eraseFailure(part.link, status), reason);
    }
};

QTEST_GUILESS_MAIN(TestEraseFailure)
#include "tst_erasefailure.moc"

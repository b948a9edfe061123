#include <QTest>
class TestSerialCounter : public QObject
{
    Q_OBJECT
};
QTEST_GUILESS_MAIN(TestSerialCounter)
#include "tst_serialcounter.moc"

#include "protocol/seriallink.h"
#include "tests/link/virtualline.h"
#include "transport/linesettings.h"

#include <QTest>

// How a wait for many characters spends its time, on a virtual line: it rests
// through their line time instead of waking for each, and loses none.
class RestingWaitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answerEndsWithItsLastCharacter_data();
    void answerEndsWithItsLastCharacter();
    void heldBackAnswerIsTakenAsItArrives();
    void deliveryAllowanceExtendsTheLimit_data();
    void deliveryAllowanceExtendsTheLimit();
};

// A program record's answer: the echo, the status and the line end.
const QByteArray programAnswer = ":10000000000102030405060708090A0B0C0D0E0F78.\r\n";

double characterSecondsAt(int baud)
{
    LineSettings line = *LineSettings::parse(ispLineSettings);
    line.baud = baud;
    return line.characterSeconds();
}

void RestingWaitTest::answerEndsWithItsLastCharacter_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("heldBackBeyond");
    QTest::addColumn<int>("mostWaits");
    // The first character, one rest, the last character.
    QTest::newRow("program answer at 19200") << 19200 << programAnswer << 0 << 3;
    QTest::newRow("program answer at 57600") << 57600 << programAnswer << 0 << 3;
    QTest::newRow("program answer at 115200") << 115200 << programAnswer << 0 << 3;
    // Rests are kept to 25 ms: ten of them, and one for what they leave.
    QTest::newRow("480 characters at 19200") << 19200 << QByteArray(480, 'F') << 0 << 13;
    // ser2net over TCP sends at most about ten characters unacknowledged
    // (more once its window has grown). The rest finds the others held back:
    // they follow its read at once, then the last character.
    QTest::newRow("program answer held back at 19200") << 19200 << programAnswer << 10 << 4;
    QTest::newRow("program answer partly held back at 19200") << 19200 << programAnswer << 40 << 4;
    QTest::newRow("program answer held back at 115200") << 115200 << programAnswer << 10 << 4;
    QTest::newRow("480 characters held back at 19200") << 19200 << QByteArray(480, 'F') << 10 << 30;
}

void RestingWaitTest::answerEndsWithItsLastCharacter()
{
    QFETCH(int, baud);
    QFETCH(QByteArray, answer);
    QFETCH(int, heldBackBeyond);
    QFETCH(int, mostWaits);
    VirtualLine line(characterSecondsAt(baud));
    line.holdBackBeyond(heldBackBeyond);
    SerialLink link(line, line);
    // The part starts its answer a little after the command went out.
    const double start = 0.0004;
    line.trickle(start, answer);

    QCOMPARE(link.ReadPort(int(answer.size())), QString::fromLatin1(answer));
    QCOMPARE(line.seconds(), line.lastArrival());
    QVERIFY2(line.waits <= mostWaits, qPrintable(QString::number(line.waits)));
}

void RestingWaitTest::heldBackAnswerIsTakenAsItArrives()
{
    // An adapter with a latency timer hands on the first few characters, then
    // holds the rest far longer than their line time.
    VirtualLine line(characterSecondsAt(19200));
    SerialLink link(line, line);
    line.trickle(0, programAnswer.first(10));
    line.burst(0.1, programAnswer.sliced(10));

    QCOMPARE(link.ReadPort(int(programAnswer.size())), QString::fromLatin1(programAnswer));
    QCOMPARE(line.seconds(), line.lastArrival());
}

void RestingWaitTest::deliveryAllowanceExtendsTheLimit_data()
{
    QTest::addColumn<double>("allowance");
    QTest::addColumn<double>("answerAt");
    QTest::addColumn<bool>("taken");
    // The read starts at 0 with a limit of 1 s.
    QTest::newRow("local line, answer after the limit") << 0.0 << 1.3 << false;
    // A segment TCP resent twice comes within the allowance.
    QTest::newRow("network port, answer resent twice") << 0.6 << 1.3 << true;
    QTest::newRow("network port, answer after the allowance") << 0.6 << 1.7 << false;
}

void RestingWaitTest::deliveryAllowanceExtendsTheLimit()
{
    QFETCH(double, allowance);
    QFETCH(double, answerAt);
    QFETCH(bool, taken);
    VirtualLine line(characterSecondsAt(19200));
    line.allowance = allowance;
    SerialLink link(line, line);
    line.burst(answerAt, programAnswer);

    QCOMPARE(link.ReadPort(int(programAnswer.size())), taken ? QString::fromLatin1(programAnswer) : QString());
    QCOMPARE(line.seconds(), taken ? answerAt : 1 + allowance);
}

QTEST_GUILESS_MAIN(RestingWaitTest)
#include "tst_restingwait.moc"

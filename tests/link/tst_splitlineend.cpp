#include "protocol/hexio.h"
#include "protocol/seriallink.h"
#include "tests/link/virtualline.h"
#include "transport/linesettings.h"

#include <QTest>

// Two command exchanges on a virtual line at 19200 baud, where the first
// answer's line end comes in two pieces: its LF belongs to that answer
// however late it comes, and never passes for the second echo's start.
class SplitLineEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lateLineFeedStaysWithItsAnswer_data();
    void lateLineFeedStaysWithItsAnswer();
};

namespace {

const QByteArray firstAnswer = ":0100000304F8.\r";
const QByteArray secondEcho = ":020000050000F9";

double characterSeconds()
{
    return LineSettings::parse(ispLineSettings)->characterSeconds();
}

} // namespace

void SplitLineEndTest::lateLineFeedStaysWithItsAnswer_data()
{
    QTest::addColumn<double>("lineFeedAfter"); // seconds after the CR; below 0: never
    QTest::addColumn<double>("secondAnswerAt"); // seconds after the CR
    QTest::addColumn<QByteArray>("lineFeed");

    // An adapter's latency timer holds the LF past the quiet time that ends
    // the first answer; the second record's echo comes after it.
    QTest::newRow("LF 16 ms late") << 0.016 << 0.030 << QByteArray("\n");
    // A TCP segment resent over a 40 ms round trip: the LF and the echo come as one.
    QTest::newRow("LF with the next echo") << 0.240 << 0.240 << QByteArray("\n");
    // A part that ends its line with CR only: the next echo is left whole.
    QTest::newRow("no LF at all") << -1.0 << 0.030 << QByteArray();
    // Only an LF is the line end's: a second CR is not dropped.
    QTest::newRow("CR twice") << 0.016 << 0.030 << QByteArray("\r");
}

void SplitLineEndTest::lateLineFeedStaysWithItsAnswer()
{
    QFETCH(double, lineFeedAfter);
    QFETCH(double, secondAnswerAt);
    QFETCH(QByteArray, lineFeed);
    VirtualLine line(characterSeconds());
    SerialLink link(line, line);
    line.trickle(0, firstAnswer);
    const double crAt = line.lastArrival();
    if (lineFeedAfter >= 0)
        line.burst(crAt + lineFeedAfter, lineFeed);
    line.burst(crAt + secondAnswerAt, secondEcho + "15.\r\n");

    QString none;
    QCOMPARE(HEXIO(link, 3, 4, -1, -1, none), QStringLiteral("OK"));
    QString data = QStringLiteral("R");
    const QString second = HEXIO(link, 5, 0, 0, -1, data);
    if (lineFeed == "\r") {
        QCOMPARE(second, QStringLiteral("Invalid Echo->\\r:020000050000F"));
        return;
    }
    QCOMPARE(second, QStringLiteral("OK"));
    QCOMPARE(data, QStringLiteral("15"));
}

QTEST_GUILESS_MAIN(SplitLineEndTest)
#include "tst_splitlineend.moc"

/*
 * Runs HEXIO over a pty and compares its returned text, the in-out argument rr and the bytes that
 * reached the part. A successful exchange sends a record, reads back its echo, reads a data byte
 * if rr came in as "R", and then expects a full stop as status. The rows break this sequence at
 * different points, which shows how far rr has changed by then. Failures come back as text, not as
 * exceptions.
 */
#include "protocol/hexio.h"
#include "protocol/seriallink.h"
#include "tests/link/rawpty.h"
#include "transport/serialport.h"

#include <QTest>

#include <memory>

// One command exchange, with the part's answer queued on a pty beforehand.
class TestHexio : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PtyLink> line;

private Q_SLOTS:
    // Runs before each data row too, so characters that a row leaves unread, such as a line end,
    // cannot reach the next one.
    void init() { line = std::make_unique<PtyLink>(); }
    void cleanup() { line.reset(); }

    // In ss and dd, -1 stands for no byte, while 0 is a byte that is sent.
    void exchange_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("ff");
        QTest::addColumn<int>("ss");
        QTest::addColumn<int>("dd");
        QTest::addColumn<QString>("rrIn");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("rrOut");

        QTest::newRow("read manufacturer")
            << 5 << 0 << 0 << -1 << "R" << QByteArray(":020000050000F915.\r\n")
            << QByteArray(":020000050000F9") << "OK" << "15";
        QTest::newRow("one data byte")
            << 3 << 4 << -1 << -1 << "" << QByteArray(":0100000304F8.\r\n")
            << QByteArray(":0100000304F8") << "OK" << "";
        // The count covers the bytes really sent: 5 and 2 make it 02, and the checksum is 100h -
        // (2 + 3 + 5 + 2) = F4h.
        QTest::newRow("a -1 between bytes is skipped")
            << 3 << 5 << -1 << 2 << "" << QByteArray(":020000030502F4.\r\n")
            << QByteArray(":020000030502F4") << "OK" << "";
        QTest::newRow("no line end after the status")
            << 3 << 4 << -1 << -1 << "" << QByteArray(":0100000304F8.")
            << QByteArray(":0100000304F8") << "OK" << "";
        // The echo is compared with its case, although both spellings mean the same bytes.
        QTest::newRow("lower-case echo")
            << 3 << 1 << 0x20 << -1 << "" << QByteArray(":020000030120da.\r\n")
            << QByteArray(":020000030120DA") << "Invalid Echo->:020000030120da" << "";
        QTest::newRow("X instead of the status")
            << 3 << 4 << -1 << -1 << "" << QByteArray(":0100000304F8X\r\n")
            << QByteArray(":0100000304F8") << "Function Failed." << "";
        // Without an echo the exchange ends before the data byte is read, so rr still holds the
        // "R" it came in with.
        QTest::newRow("silent part")
            << 5 << 7 << 1 << -1 << "R" << QByteArray()
            << QByteArray(":020000050701F1") << "Comm Timeout. No Echo from Part." << "R";
        // Here the echo was right, so the read of the data byte has already replaced the "R" with
        // the empty text of a time-out.
        QTest::newRow("data byte missing")
            << 5 << 7 << 2 << -1 << "R" << QByteArray(":020000050702F0")
            << QByteArray(":020000050702F0") << "Function Failed." << "";
        // The data byte is read as two characters. A lone full stop is too few, so the read times
        // out and the stop is not taken for the status.
        QTest::newRow("data byte missing, the status in its place")
            << 5 << 7 << 0 << -1 << "R" << QByteArray(":020000050700F2.")
            << QByteArray(":020000050700F2") << "Function Failed." << "";
        // CR and LF fill the two places of the data byte and a full stop follows, yet the exchange
        // fails because they are not hex digits. rr keeps what was read.
        QTest::newRow("a line end in place of the data byte")
            << 5 << 0 << 1 << -1 << "R" << QByteArray(":020000050001F8\r\n.\r\n")
            << QByteArray(":020000050001F8") << "Function Failed." << "\r\n";
        // Unlike the echo, the data byte may be in lower case, and it is handed on unchanged.
        QTest::newRow("data byte in lower case")
            << 5 << 0 << 1 << -1 << "R" << QByteArray(":020000050001F8a5.\r\n")
            << QByteArray(":020000050001F8") << "OK" << "a5";
        // The valid byte 0 comes before the 256, but nothing is sent: the record has to be
        // complete before the first character goes out.
        QTest::newRow("value that is not a byte: nothing sent")
            << 3 << 6 << 0 << 256 << "" << QByteArray() << QByteArray() << "Overflow" << "";
    }
    void exchange()
    {
        QFETCH(int, type);
        QFETCH(int, ff);
        QFETCH(int, ss);
        QFETCH(int, dd);
        QFETCH(QString, rrIn);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, sent);
        QFETCH(QString, result);
        QFETCH(QString, rrOut);

        // The answer is written before the command, so an exchange that discarded waiting input
        // before reading could lose it.
        line->pty.send(answer);
        QString rr = rrIn;
        QCOMPARE(HEXIO(line->link, type, ff, ss, dd, rr), result);
        QCOMPARE(rr, rrOut);
        QCOMPARE(line->pty.received(), sent);
    }

    void portFailureIsReturnedAsText()
    {
        line->port.close();
        QString rr;
        QCOMPARE(HEXIO(line->link, 3, 4, -1, -1, rr), QStringLiteral("Port not open"));
    }
};

QTEST_GUILESS_MAIN(TestHexio)
#include "tst_hexio.moc"

/*
 * Pins the text of one page of the buffer view and the arithmetic between a scroll bar value and
 * the first address shown. The page tests fill a buffer, render it and look at the text split at
 * CR LF, so line count, addresses and characters are all checked. The scroll tests go from value
 * to address and on to the text shown while dragging. Mode travels through the data tables as an
 * int and is cast back in the test.
 */
#include "formats/bufferview.h"

#include <QTest>

using BufferView::Mode;

class TestBufferView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void erasedFirstPage();
    void pageIsCutAtChipEnd_data();
    void pageIsCutAtChipEnd();
    void asciiShowsPrintableBytes();
    void scrollArithmetic_data();
    void scrollArithmetic();
};

void TestBufferView::erasedFirstPage()
{
    const DataBuffer buffer;
    const QStringList lines = ShowBuffer(buffer, 0, Mode::Hex, 0xFFFF).split(QStringLiteral("\r\n"));

    // 22 lines, each ended by CR LF, from 0000 to 00A8.
    QCOMPARE(lines.size(), 23);
    // The piece after the last CR LF is empty, which is why 22 lines split into 23.
    QVERIFY(lines.last().isEmpty());
    QCOMPARE(lines.first(), QStringLiteral("0000 FF FF FF FF FF FF FF FF "));
    QCOMPARE(lines.at(21), QStringLiteral("00A8 FF FF FF FF FF FF FF FF "));
}

void TestBufferView::pageIsCutAtChipEnd_data()
{
    QTest::addColumn<int>("viewTop");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("chipEnd");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QString>("lastLine");

    // The last hex page of an 8 KB part: 1F50 to 1FF8, ending with the byte at 1FFFh.
    QTest::newRow("last hex page") << 0x1F50 << int(Mode::Hex) << 0x1FFF << 22
                                   << "\r\n1FF8 F8 F9 FA FB FC FD FE FF \r\n";
    // A mode change can leave the page where fewer than 22 lines remain.
    QTest::newRow("ascii page past the end") << 0x1F58 << int(Mode::Ascii) << 0x1FFF << 11
                                             << "\r\n1FF8 ........";
    // The row at 1FF8 keeps six bytes, up to 1FFD. The count stays 22, since (1FF8h - 1F50h) / 8
    // is 21 steps after the first line.
    QTest::newRow("hex line cut inside") << 0x1F50 << int(Mode::Hex) << 0x1FFD << 22
                                         << "\r\n1FF8 F8 F9 FA FB FC FD ";
}

void TestBufferView::pageIsCutAtChipEnd()
{
    QFETCH(int, viewTop);
    QFETCH(int, mode);
    QFETCH(int, chipEnd);
    QFETCH(int, lineCount);
    QFETCH(QString, lastLine);

    DataBuffer buffer;
    // Each byte is the low half of its address, so 1FF8h holds F8h and a shifted line shows.
    for (int address = 0; address < DataBuffer::Size; ++address)
        buffer[address] = quint8(address);
    const QString text = ShowBuffer(buffer, viewTop, Mode(mode), chipEnd);

    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // An ascii page can end without CR LF, so the empty last piece is taken off only when there is
    // one.
    QCOMPARE(lines.size() - (text.endsWith(QLatin1String("\r\n")) ? 1 : 0), lineCount);
    QVERIFY2(text.endsWith(lastLine), qPrintable(text.right(60)));
}

void TestBufferView::asciiShowsPrintableBytes()
{
    DataBuffer buffer;
    // The values sit on the edges of the printable range: 1Fh and 80h become dots, while 20h, 7Eh
    // and also 7Fh appear as themselves.
    const quint8 bytes[16] = {0x00, 0x1F, 0x20, 0x41, 0x7E, 0x7F, 0x80, 0xFF,
                              0x30, 0x31, 0x2E, 0x61, 0x7A, 0x0D, 0x0A, 0x09};
    for (int n = 0; n < 16; ++n)
        buffer[0x0008 + n] = bytes[n];

    // Switching views with ViewTop at 0008h starts the lines there.
    const QStringList lines = ShowBufferAscii(buffer, 0x0008, 0x0018, 0xFFFF).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.at(0), QStringLiteral("0008 .. A~") + QChar(0x7F) + QStringLiteral("..01.az..."));
    QVERIFY(lines.at(1).startsWith(QLatin1String("0018 ")));
}

void TestBufferView::scrollArithmetic_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("viewTop");
    QTest::addColumn<QString>("dragText");

    QTest::newRow("top") << -32768 << int(Mode::Hex) << 0x0000 << "0h";
    QTest::newRow("one line step") << -32768 + 8 << int(Mode::Hex) << 0x0008 << "8h";
    // 1FFh is 511, and the next lower multiple of 8 is 504, 1F8h.
    QTest::newRow("hex rounds down to 8") << -32768 + 0x1FF << int(Mode::Hex) << 0x1F8 << "1F8h";
    QTest::newRow("ascii rounds down to 16") << -32768 + 0x1F8 << int(Mode::Ascii) << 0x1F0
                                             << "1F0h";
    // A full page is 22 x 8 = B0h bytes, and 2000h - B0h is 1F50h.
    QTest::newRow("8 KB hex maximum")
        << BufferView::scrollMaximum(0x1FFF, Mode::Hex) << int(Mode::Hex) << 0x1F50 << "1F50h";
}

void TestBufferView::scrollArithmetic()
{
    QFETCH(int, value);
    QFETCH(int, mode);
    QFETCH(int, viewTop);
    QFETCH(QString, dragText);

    const int top = BufferView::viewTopForValue(value, BufferView::lineStep(Mode(mode)));
    QCOMPARE(top, viewTop);
    QCOMPARE(BufferView::dragAddressText(top), dragText);
}

QTEST_GUILESS_MAIN(TestBufferView)
#include "tst_bufferview.moc"

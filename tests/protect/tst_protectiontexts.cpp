#include "base/hexformat.h"
#include "operations/partinfo.h"
#include "operations/protectionwrite.h"

#include <QTest>

// The texts built from the part's answers and the boxes, without a part.
class ProtectionTextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identificationText_data();
    void identificationText();
    void securityDescription_data();
    void securityDescription();
    void leadingHexValue_data();
    void leadingHexValue();
    void focusLossCheck_data();
    void focusLossCheck();
};

void ProtectionTextsTest::identificationText_data()
{
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<QString>("text");

    QTest::newRow("Vantrel") << "15"
                             << "Manufacturer ID: 15 (Vantrel)\nDevice ID1: C2\nDevice ID2: FF\n";
    QTest::newRow("another maker") << "16" << "Manufacturer ID: 16\nDevice ID1: C2\nDevice ID2: FF\n";
    // The name depends on the text matching exactly, not on its value: the trailing space
    // suppresses it and is carried into the output.
    QTest::newRow("only exactly 15") << "15 " << "Manufacturer ID: 15 \nDevice ID1: C2\nDevice ID2: FF\n";
}

void ProtectionTextsTest::identificationText()
{
    QFETCH(QString, manufacturer);
    QFETCH(QString, text);
    // The leading :: is needed because the plain name would find this test slot, which takes no
    // arguments.
    QCOMPARE(::identificationText(manufacturer, QStringLiteral("C2"), QStringLiteral("FF")), text);
}

void ProtectionTextsTest::securityDescription_data()
{
    QTest::addColumn<bool>("bit1");
    QTest::addColumn<bool>("bit2");
    QTest::addColumn<bool>("bit3");
    QTest::addColumn<QString>("text");

    // The two spaces after the first comma are part of the expected text.
    QTest::newRow("all clear") << false << false << false
                               << "Allow Part Programming,  Allow Part Read, Allow MOVX";
    QTest::newRow("all ticked") << true << true << true
                                << "No Part Programming,  No Part Read, No MOVX";
    QTest::newRow("bit 2 only") << false << true << false
                                << "Allow Part Programming,  No Part Read, Allow MOVX";
}

void ProtectionTextsTest::securityDescription()
{
    QFETCH(bool, bit1);
    QFETCH(bool, bit2);
    QFETCH(bool, bit3);
    QFETCH(QString, text);
    QCOMPARE(::securityDescription({bit1, bit2, bit3}), text);
}

void ProtectionTextsTest::leadingHexValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("two digits") << "5A" << 0x5A;
    QTest::newRow("lower case") << "fd" << 0xFD;
    QTest::newRow("one digit") << "A" << 0x0A;
    QTest::newRow("digits then junk") << "7x" << 0x07;
    // Text without a leading digit gives 0, so the result alone cannot tell it from a typed zero.
    QTest::newRow("no digit") << "xyz" << 0;
    QTest::newRow("empty") << "" << 0;
    // The value is not cut to a byte, which lets a caller notice that it is too large.
    QTest::newRow("more than a byte") << "1FF" << 0x1FF;
}

void ProtectionTextsTest::leadingHexValue()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(::leadingHexValue(text), value);
}

void ProtectionTextsTest::focusLossCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("checked");

    // An empty text counts as zero, whereas text that is not a hex number, or is above FFh,
    // becomes "FF".
    QTest::newRow("empty") << "" << "00";
    QTest::newRow("a") << "a" << "0A";
    QTest::newRow("7") << "7" << "07";
    QTest::newRow("1FF") << "1FF" << "FF";
    QTest::newRow("xyz") << "xyz" << "FF";
    QTest::newRow("ff") << "ff" << "FF";
    // The value decides, not the length: four characters are accepted because they amount to 5Ah.
    QTest::newRow("leading zeros") << "005a" << "5A";
    QTest::newRow("digits then junk") << "5z" << "FF";
    // A parser that accepts C notation would read 5 here; the prefix has to be rejected as junk.
    QTest::newRow("C prefix") << "0x5" << "FF";
    // Seventeen digits exceed even 64 bits, so a failed or wrapped conversion must not pass for a
    // small value.
    QTest::newRow("far too long") << "123456789ABCDEF01" << "FF";
}

void ProtectionTextsTest::focusLossCheck()
{
    QFETCH(QString, text);
    QFETCH(QString, checked);
    QCOMPARE(checkedByteText(text), checked);
}

QTEST_GUILESS_MAIN(ProtectionTextsTest)
#include "tst_protectiontexts.moc"

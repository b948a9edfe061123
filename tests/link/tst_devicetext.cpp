/*
 * Checks how received characters become printable text, and how that text is shortened to one
 * line. The second function is given the escaped form with a message in front, as a caller would
 * have it, so it must find the line end in text where CR and LF are already written out as
 * backslash sequences.
 */
#include "base/devicetext.h"

#include <QTest>

// What a message shows of the characters a part sent.
class TestDeviceText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void escaped_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("oneLine"); // as the window's status line shows it

        QTest::newRow("printable as it came") << ":010000020bf2" << ":010000020bf2" << ":010000020bf2";
        QTest::newRow("line end") << "0000?FF\r\n" << "0000?FF\\r\\n" << "0000?FF";
        QTest::newRow("line end inside stays")
            << "F\r\nU" << "F\\r\\nU" << "F\\r\\nU";
        QTest::newRow("terminal escape sequence")
            << QString::fromLatin1("\x1B[2J\a") << "\\x1B[2J\\x07" << "\\x1B[2J\\x07";
        QTest::newRow("bytes above 7Eh")
            << QString::fromLatin1("\x7F\x80\xFF") << "\\x7F\\x80\\xFF" << "\\x7F\\x80\\xFF";
        // Built from a QChar because a string literal that starts with NUL would convert to an
        // empty text.
        QTest::newRow("NUL and tab") << QString(QChar(0)) + "\t" << "\\x00\\t" << "\\x00\\t";
        // The part sent a real backslash and an r. Its escaped form also ends in the characters
        // \r, yet nothing may be cut off, because the doubled backslash marks it as text.
        QTest::newRow("backslash cannot pose as an escape")
            << "\\r" << "\\\\r" << "\\\\r";
        // Three backslashes and an r: the first two are the part's own backslash, the last pair is
        // the CR. Trimming takes that pair and leaves the doubled backslash whole.
        QTest::newRow("backslash before a line end")
            << "\\\r" << "\\\\\\r" << "\\\\";
    }
    void escaped()
    {
        QFETCH(QString, received);
        QFETCH(QString, shown);
        QFETCH(QString, oneLine);
        QCOMPARE(escapedDeviceText(received), shown);
        QCOMPARE(withoutEscapedLineEnd(QStringLiteral("Invalid Echo->") + shown),
                 QStringLiteral("Invalid Echo->") + oneLine);
    }
};

QTEST_GUILESS_MAIN(TestDeviceText)
#include "tst_devicetext.moc"

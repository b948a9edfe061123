// The main window shows on its status line what loading the parts table had to say.

#include "tests/mainwindow/frmprogfixture.h"

#include <QComboBox>
#include <QFileInfo>
#include <QStringEncoder>

// Two cases: a faulty table that is replaced, and a file that is read but must not be written.
// Both check the parts offered and the status line.
class TestPartsNotice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replacedTableIsReportedOnTheStatusLine()
    {
        FrmProgFixture f({}, [](SettingsStore &store) {
            const QStringList keys = {"Number", "Name", "Family", "Size", "Dip", "PLCC", "QFP", "MaxFreq"};
            const QStringList values = {"KX-Test", "Test Micro", "F1", "12288", "True", "False", "False", "24"};
            for (int n = 0; n < keys.size(); ++n)
                store.write("Kelvra", "Part 1", keys.at(n), values.at(n));
            // Brings the faulty table to disk, so that there is a file to keep as the backup.
            QVERIFY(store.sync());
        });

        // The seven built-in parts, not the one part stored above.
        QCOMPARE(f.control<QComboBox>("cmbChips")->count(), 7);
        const QString backup = f.settings.backupFileName();
        QVERIFY2(f.status().contains(QStringLiteral("(Part 1: Size \"12288\"")), qPrintable(f.status()));
        QVERIFY2(f.status().endsWith(QStringLiteral("the old file is kept as ") + backup + '.'),
                 qPrintable(f.status()));
        QVERIFY(QFileInfo(backup).isFile());
    }

    // A file the store cannot write back as it is stays as it is, whatever the window does.
    void unicodeFileIsReadAndLeftAlone()
    {
        QTemporaryDir dir;
        const QString fileName = dir.filePath(QStringLiteral("Kelvra.conf"));
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        const QByteArray stored = utf16(QStringLiteral("[Part%201]\nNumber=KX24-B\nName=Flash Micro\n"
                                                       "Family=F1\nSize=32768\nDip=True\nPLCC=False\n"
                                                       "QFP=True\nMaxFreq=33\n[Part%202]\nNumber=Empty\n"));
        {
            // The inner block closes the file before the store opens it.
            QFile file(fileName);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(stored), stored.size());
        }
        {
            // The window is declared after the store it uses, so it is destroyed first. The block
            // ends before the file is compared, which covers anything written while closing as
            // well.
            SettingsStore settings(fileName);
            FrmProg window(settings);
            window.show();
            auto *parts = window.findChild<QComboBox *>(QStringLiteral("cmbChips"));
            QVERIFY(parts);
            // One entry only, because the Empty in Part 2 ends the table.
            QCOMPARE(parts->count(), 1);
            QCOMPARE(parts->itemText(0), QStringLiteral("KX24-B"));
            const QString status = window.findChild<QLineEdit *>(QStringLiteral("txtStatus"))->text();
            QVERIFY2(status.contains(QStringLiteral("is saved as UTF-16LE")), qPrintable(status));
        }
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), stored);
        QVERIFY(!QFileInfo::exists(fileName + QStringLiteral(".bak")));
    }
};

// The window needs a full GUI application, unlike the tests of the command and the table.
QTEST_MAIN(TestPartsNotice)
#include "tst_partsnotice.moc"

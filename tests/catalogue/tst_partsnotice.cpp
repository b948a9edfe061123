// The main window shows on its status line what loading the parts table had to say.

#include "tests/mainwindow/frmprogfixture.h"

#include <QComboBox>
#include <QFileInfo>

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
            QVERIFY(store.sync());
        });

        QCOMPARE(f.control<QComboBox>("cmbChips")->count(), 7);
        const QString backup = f.settings.backupFileName();
        QVERIFY2(f.status().contains(QStringLiteral("(Part 1: Size \"12288\"")), qPrintable(f.status()));
        QVERIFY2(f.status().endsWith(QStringLiteral("the old file is kept as ") + backup + '.'),
                 qPrintable(f.status()));
        QVERIFY(QFileInfo(backup).isFile());
    }
};

QTEST_MAIN(TestPartsNotice)
#include "tst_partsnotice.moc"

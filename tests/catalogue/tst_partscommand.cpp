// kelvra-cli parts, run as a new user runs it: the table, and the settings
// file holding the 30 sections afterwards.

#include "platform/settingsstore.h"
#include "tests/support/cliprocess.h"

#include <QTemporaryDir>
#include <QTest>

class TestPartsCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void firstRunListsTheBuiltInParts();
    void listsAStoredTable();

private:
    QByteArray parts();
    QTemporaryDir m_configHome;
};

void TestPartsCommand::initTestCase()
{
    // Before any settings are read here, so that this process and kelvra-cli share the store.
    qputenv("XDG_CONFIG_HOME", m_configHome.path().toUtf8());
}

QByteArray TestPartsCommand::parts()
{
    const CliRun run = runCli({QStringLiteral("parts")});
    if (run.exitCode != 0)
        return "(failed) " + run.err.toLocal8Bit();
    return run.out.toLocal8Bit();
}

void TestPartsCommand::firstRunListsTheBuiltInParts()
{
    QCOMPARE(parts(), QByteArray("Number  Name             Family  Size   Packages  MaxFreq\n"
                                 "KX8-A   8K Flash Micro   F1      8192   PLCC QFP  40\n"
                                 "KX8-B   8K Flash Micro   F1      8192   PLCC QFP  40\n"
                                 "KX16-A  16K Flash Micro  F1      16384  PLCC QFP  40\n"
                                 "KX16-B  16K Flash Micro  F1      16384  PLCC QFP  40\n"
                                 "KX32-A  32K Flash Micro  F1      32768  PLCC QFP  40\n"
                                 "KX32-B  32K Flash Micro  F1      32768  PLCC QFP  40\n"
                                 "KX64-A  64K Flash Micro  F1      65536  PLCC QFP  40\n"));

    const SettingsStore store;
    for (int slot = 1; slot <= 30; ++slot) {
        const QString section = QStringLiteral("Part %1").arg(slot);
        QVERIFY2(store.hasSection(QStringLiteral("Kelvra"), section), qPrintable(section));
    }
    QCOMPARE(store.read("Kelvra", "Part 7", "Number"), QStringLiteral("KX64-A"));
    QCOMPARE(store.read("Kelvra", "Part 8", "Number"), QStringLiteral("Empty"));
}

void TestPartsCommand::listsAStoredTable()
{
    SettingsStore store;
    const QStringList keys = {"Number", "Name", "Family", "Size", "Dip", "PLCC", "QFP", "MaxFreq"};
    const QStringList values = {"KX-Test", "Test Micro", "F2", "32768", "True", "False", "False", "24"};
    for (int n = 0; n < keys.size(); ++n)
        store.write("Kelvra", "Part 1", keys.at(n), values.at(n));
    store.write("Kelvra", "Part 2", "Number", "Empty");

    QCOMPARE(parts(), QByteArray("Number   Name        Family  Size   Packages  MaxFreq\n"
                                 "KX-Test  Test Micro  F2      32768  DIP       24\n"));
}

QTEST_GUILESS_MAIN(TestPartsCommand)
#include "tst_partscommand.moc"

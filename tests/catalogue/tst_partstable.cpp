#include "catalogue/partstable.h"
#include "platform/settingsstore.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString application = QStringLiteral("Kelvra");

struct Section
{
    QString number, name, family, size, dip, plcc, qfp, maxFreq;
};

const Section validPart{"P-1", "Some Micro", "F1", "16384", "True", "False", "1", "33"};

void writeSection(SettingsStore &store, int slot, const Section &section)
{
    const QString name = QStringLiteral("Part %1").arg(slot);
    const QStringList keys = {"Number", "Name", "Family", "Size", "Dip", "PLCC", "QFP", "MaxFreq"};
    const QStringList values = {section.number, section.name, section.family, section.size,
                                section.dip,    section.plcc, section.qfp,    section.maxFreq};
    for (int n = 0; n < keys.size(); ++n)
        store.write(application, name, keys.at(n), values.at(n));
}

QStringList numbers(const PartsTable &table)
{
    QStringList list;
    for (const ChipRecord &part : table.parts())
        list.append(part.Number);
    return list;
}

const QStringList builtInNumbers = {"KX8-A", "KX8-B", "KX16-A", "KX16-B", "KX32-A", "KX32-B", "KX64-A"};

} // namespace

Q_DECLARE_METATYPE(Section)

class TestPartsTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void emptyStoreGetsTheBuiltInList();
    void storedTableIsKept_data();
    void storedTableIsKept();
    void invalidSectionFallsBack_data();
    void invalidSectionFallsBack();
    void findIgnoresCase();

private:
    QString storeFile() const { return m_dir->filePath(QStringLiteral("Kelvra.conf")); }
    QByteArray storeContent() const
    {
        QFile file(storeFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPartsTable::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestPartsTable::emptyStoreGetsTheBuiltInList()
{
    SettingsStore store(storeFile());
    PartsTable table;
    table.LoadParts(store);

    QCOMPARE(table.ChipCount, 7);
    QCOMPARE(table.parts(), builtInParts());
    QCOMPARE(table.ChipIndex, 0);

    // Read back with QSettings itself, as another program would.
    QSettings written(storeFile(), QSettings::IniFormat);
    QCOMPARE(written.childGroups().size(), 30);
    written.beginGroup(QStringLiteral("Part 3"));
    QCOMPARE(written.childKeys(), (QStringList{"Dip", "Family", "MaxFreq", "Name", "Number", "PLCC",
                                               "QFP", "Size"}));
    QCOMPARE(written.value("Number").toString(), QStringLiteral("KX16-A"));
    QCOMPARE(written.value("Name").toString(), QStringLiteral("16K Flash Micro"));
    QCOMPARE(written.value("Family").toString(), QStringLiteral("F1"));
    QCOMPARE(written.value("Size").toString(), QStringLiteral("16384"));
    QCOMPARE(written.value("Dip").toString(), QStringLiteral("False"));
    QCOMPARE(written.value("PLCC").toString(), QStringLiteral("True"));
    QCOMPARE(written.value("QFP").toString(), QStringLiteral("True"));
    QCOMPARE(written.value("MaxFreq").toString(), QStringLiteral("40"));
    written.endGroup();
    for (const int slot : {8, 30}) {
        written.beginGroup(QStringLiteral("Part %1").arg(slot));
        QCOMPARE(written.value("Number").toString(), QStringLiteral("Empty"));
        QCOMPARE(written.value("Name").toString(), QString());
        QCOMPARE(written.value("Family").toString(), QString());
        QCOMPARE(written.value("Size").toString(), QStringLiteral("0"));
        QCOMPARE(written.value("Dip").toString(), QStringLiteral("False"));
        QCOMPARE(written.value("PLCC").toString(), QStringLiteral("False"));
        QCOMPARE(written.value("QFP").toString(), QStringLiteral("False"));
        QCOMPARE(written.value("MaxFreq").toString(), QStringLiteral("0"));
        written.endGroup();
    }

    // The next run reads the same table back without writing.
    const QByteArray firstRun = storeContent();
    PartsTable again;
    again.LoadParts(store);
    QCOMPARE(again.parts(), builtInParts());
    QCOMPARE(storeContent(), firstRun);
}

void TestPartsTable::storedTableIsKept_data()
{
    QTest::addColumn<int>("validSections");
    QTest::addColumn<bool>("endMarker");

    QTest::newRow("three parts, then Empty") << 3 << true;
    QTest::newRow("Part 1 Empty") << 0 << true;
    QTest::newRow("30 parts, no marker") << 30 << false;
}

void TestPartsTable::storedTableIsKept()
{
    QFETCH(int, validSections);
    QFETCH(bool, endMarker);

    SettingsStore store(storeFile());
    QStringList expected;
    for (int slot = 1; slot <= validSections; ++slot) {
        Section section = validPart;
        section.number = QStringLiteral("P-%1").arg(slot);
        writeSection(store, slot, section);
        expected.append(section.number);
    }
    if (endMarker)
        writeSection(store, validSections + 1, {"Empty"});
    // What lies beyond the marker is never read.
    if (validSections + 2 <= PartsTable::SlotCount)
        writeSection(store, validSections + 2, {"Junk"});
    const QByteArray stored = storeContent();

    PartsTable table;
    table.LoadParts(store);

    QCOMPARE(table.ChipCount, validSections);
    QCOMPARE(numbers(table), expected);
    QCOMPARE(storeContent(), stored);
    if (validSections > 0) {
        const ChipRecord first = table.ReadChipArray(1);
        QCOMPARE(first, (ChipRecord{"P-1", "Some Micro", "F1", 16384, true, false, true, 33}));
    }
}

void TestPartsTable::invalidSectionFallsBack_data()
{
    QTest::addColumn<Section>("second");

    auto with = [](auto change) {
        Section section = validPart;
        change(section);
        return section;
    };
    QTest::newRow("Size 12288") << with([](Section &s) { s.size = "12288"; });
    QTest::newRow("Size not a number") << with([](Section &s) { s.size = "8K"; });
    QTest::newRow("MaxFreq 0") << with([](Section &s) { s.maxFreq = "0"; });
    QTest::newRow("MaxFreq 41") << with([](Section &s) { s.maxFreq = "41"; });
    QTest::newRow("MaxFreq not a number") << with([](Section &s) { s.maxFreq = "fast"; });
    QTest::newRow("MaxFreq beyond 16 bits") << with([](Section &s) { s.maxFreq = "-40000"; });
    QTest::newRow("flag not a Boolean") << with([](Section &s) { s.plcc = "yes"; });
    QTest::newRow("flag missing") << with([](Section &s) { s.qfp = ""; });
    QTest::newRow("Number missing") << with([](Section &s) { s.number = ""; });
    QTest::newRow("Name missing") << with([](Section &s) { s.name = ""; });
    QTest::newRow("Family missing") << with([](Section &s) { s.family = ""; });
}

void TestPartsTable::invalidSectionFallsBack()
{
    QFETCH(Section, second);

    SettingsStore store(storeFile());
    writeSection(store, 1, validPart);
    writeSection(store, 2, second);
    writeSection(store, 3, {"Empty"});

    PartsTable table;
    table.LoadParts(store);

    QCOMPARE(numbers(table), builtInNumbers);
    QCOMPARE(store.read(application, "Part 2", "Number"), QStringLiteral("KX8-B"));
    QCOMPARE(store.read(application, "Part 30", "Number"), QStringLiteral("Empty"));
}

void TestPartsTable::findIgnoresCase()
{
    SettingsStore store(storeFile());
    writeSection(store, 1, validPart);
    writeSection(store, 2, {"KX-Extra", "Odd Micro", "F2", "65536", "false", "TRUE", "0", "-5"});
    writeSection(store, 3, {"Empty"});
    PartsTable table;
    table.LoadParts(store);

    // Negative MaxFreq and any spelling of the flags pass.
    QCOMPARE(table.ReadChipArray(2),
             (ChipRecord{"KX-Extra", "Odd Micro", "F2", 65536, false, true, false, -5}));
    QCOMPARE(table.find(QStringLiteral("kx-extra")), 2);
    QCOMPARE(table.find(QStringLiteral("p-1")), 1);
    QCOMPARE(table.find(QStringLiteral("KX8-A")), 0);
}

QTEST_GUILESS_MAIN(TestPartsTable)
#include "tst_partstable.moc"

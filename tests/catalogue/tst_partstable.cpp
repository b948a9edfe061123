/*
 * Checks what PartsTable and SettingsStore make of a settings file: which parts and texts are
 * read, which notice LoadParts() returns and what is on disk afterwards. Where a test needs a
 * file, writeStore() puts its exact bytes there, mostly built by sectionText() from a Section. The
 * test then opens a SettingsStore on that path, and new stores opened later show what really
 * reached the disk. The _data functions supply the rows for the test of the same name, and init()
 * gives each row a new folder, so no row sees another's files.
 */
#include "catalogue/partstable.h"
#include "files/settingsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

const QString application = QStringLiteral("Kelvra");

// A part as raw text, so that a test can also write values that a ChipRecord could not hold. A
// null field leaves its key out of the file, while one that is empty but not null would write the
// key without a value.
struct Section
{
    QByteArray number, name, family, size, dip, plcc, qfp, maxFreq;
};

// The tests copy this part and change single fields. Its flags mix words and a number on purpose:
// True, False and 1 have to read as true, false and true.
const Section validPart{"P-1", "Some Micro", "F1", "16384", "True", "False", "1", "33"};

// A section as a user writes it by hand, keys in the order of the table.
QByteArray sectionText(int slot, const Section &section)
{
    // The two lists are paired by index, so a key added to one needs its value at the same place
    // in the other.
    const QList<QByteArray> keys = {"Number", "Name", "Family", "Size", "Dip", "PLCC", "QFP", "MaxFreq"};
    const QList<QByteArray> values = {section.number, section.name, section.family, section.size,
                                      section.dip,    section.plcc, section.qfp,    section.maxFreq};
    QByteArray text = "[Part " + QByteArray::number(slot) + "]\n";
    for (int n = 0; n < keys.size(); ++n) {
        // Tests for null and not for empty. sectionText(2, {"Empty"}) sets the number alone and so
        // writes just the header and Number=Empty.
        if (!values.at(n).isNull())
            text += keys.at(n) + '=' + values.at(n) + '\n';
    }
    return text;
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

// Lets a test data column carry a Section. The macro has to stand outside any namespace, hence its
// place after the unnamed one.
Q_DECLARE_METATYPE(Section)

class TestPartsTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void emptyStoreGetsTheBuiltInList();
    void storedTableIsKept_data();
    void storedTableIsKept();
    void handWrittenTextsReadAsWritten_data();
    void handWrittenTextsReadAsWritten();
    void writtenTextsReadBackUnchanged_data();
    void writtenTextsReadBackUnchanged();
    void invalidSectionFallsBack_data();
    void invalidSectionFallsBack();
    void tableIsLeftAloneWhenNoCopyCanBeKept();
    void troubledStoreIsNeverWritten_data();
    void troubledStoreIsNeverWritten();
    void fileWithoutTableIsKept_data();
    void fileWithoutTableIsKept();
    void findIgnoresCase();

private:
    QString storeFile() const { return m_dir->filePath(QStringLiteral("Kelvra.conf")); }
    QString backupFile() const { return storeFile() + QStringLiteral(".bak"); }
    // Takes the file's name so that it serves the backup as well as the store. A file that cannot
    // be opened reads as empty.
    static QByteArray content(const QString &fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray storeContent() const { return content(storeFile()); }
    void writeStore(const QByteArray &text) const
    {
        QFile file(storeFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(text), text.size());
    }
    // Held by pointer so that init() can replace it: the old QTemporaryDir removes its folder,
    // with all that a test left there, when it is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each row of a test with data, not only before each test function.
void TestPartsTable::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestPartsTable::emptyStoreGetsTheBuiltInList()
{
    {
        // This store is gone before QSettings opens the same file below, so the values compared
        // there come from the disk.
        SettingsStore store(storeFile());
        PartsTable table;
        // The first run is nothing to report.
        QCOMPARE(table.LoadParts(store), QString());

        QCOMPARE(table.ChipCount, 7);
        QCOMPARE(table.parts(), builtInParts());
        QCOMPARE(table.ChipIndex, 0);
    }
    QVERIFY(!QFileInfo::exists(backupFile()));

    // Read back with QSettings itself, as another program would.
    QSettings written(storeFile(), QSettings::IniFormat);
    // Every slot gets a section, not only the seven that hold a part.
    QCOMPARE(written.childGroups().size(), 30);
    written.beginGroup(QStringLiteral("Part 3"));
    // QSettings returns the keys in alphabetical order, which is not the order of the table.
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
    // The two ends of the empty range: 8 follows the seven parts, and 30 is the last slot.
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
    SettingsStore store(storeFile());
    PartsTable again;
    QCOMPARE(again.LoadParts(store), QString());
    QCOMPARE(again.parts(), builtInParts());
    QCOMPARE(storeContent(), firstRun);
}

void TestPartsTable::storedTableIsKept_data()
{
    QTest::addColumn<int>("validSections");
    QTest::addColumn<bool>("endMarker");

    QTest::newRow("three parts, then Empty") << 3 << true;
    // An Empty in the first section is a valid table without parts. It has to stay empty and must
    // not be taken for a missing one and filled with the built-in parts.
    QTest::newRow("Part 1 Empty") << 0 << true;
    // With every slot taken there is no room for a marker, and the table has to end by itself.
    QTest::newRow("30 parts, no marker") << 30 << false;
}

void TestPartsTable::storedTableIsKept()
{
    QFETCH(int, validSections);
    QFETCH(bool, endMarker);

    QByteArray text;
    QStringList expected;
    // Numbers the parts P-1, P-2 and so on, so that the comparison also notices a wrong order.
    for (int slot = 1; slot <= validSections; ++slot) {
        Section section = validPart;
        section.number = "P-" + QByteArray::number(slot);
        text += sectionText(slot, section);
        expected.append(QString::fromLatin1(section.number));
    }
    // With 3 valid sections the marker goes to slot 4 and the junk to slot 5. The junk has a
    // Number and no other key, so reading it would make the table invalid. With 30 valid sections
    // neither is written.
    if (endMarker)
        text += sectionText(validSections + 1, {"Empty"});
    // What lies beyond the marker is never read.
    if (validSections + 2 <= PartsTable::SlotCount)
        text += sectionText(validSections + 2, {"Junk"});
    writeStore(text);

    SettingsStore store(storeFile());
    PartsTable table;
    QCOMPARE(table.LoadParts(store), QString());

    QCOMPARE(table.ChipCount, validSections);
    QCOMPARE(numbers(table), expected);
    // The same bytes as before: loading a valid table does not rewrite the file.
    QCOMPARE(storeContent(), text);
    if (validSections > 0) {
        // ReadChipArray() counts from 1, as the sections do.
        const ChipRecord first = table.ReadChipArray(1);
        QCOMPARE(first, (ChipRecord{"P-1", "Some Micro", "F1", 16384, true, false, true, 33}));
    }
}

void TestPartsTable::handWrittenTextsReadAsWritten_data()
{
    // The first column goes into the file as it stands, and the second is what has to be read from
    // it.
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("text");

    QTest::newRow("comma") << QByteArray("Flash Micro, rev B") << "Flash Micro, rev B";
    QTest::newRow("comma, no blank") << QByteArray("Flash Micro,rev B") << "Flash Micro,rev B";
    QTest::newRow("semicolon") << QByteArray("Flash Micro; rev B") << "Flash Micro; rev B";
    QTest::newRow("comma and semicolon") << QByteArray("A,B;C, D") << "A,B;C, D";
    // Quotes within a text belong to it. In the next rows they enclose the value, or each item of
    // a list, and are dropped.
    QTest::newRow("quotes inside") << QByteArray("8K \"Pro\" Micro") << "8K \"Pro\" Micro";
    QTest::newRow("quoted") << QByteArray("\"Flash; rev B, new\"") << "Flash; rev B, new";
    QTest::newRow("quoted list") << QByteArray("\"Flash Micro\", \"rev B\"") << "Flash Micro, rev B";
    // Quotes keep the blanks inside them; in the next row, without quotes, blanks and the tab
    // around the text are lost.
    QTest::newRow("quoted blanks") << QByteArray("\"  padded  \"") << "  padded  ";
    QTest::newRow("blanks around are layout") << QByteArray("   Flash Micro \t ") << "Flash Micro";
    QTest::newRow("non-ASCII") << QByteArray("Größe µC – 日本") << "Größe µC – 日本";
    QTest::newRow("non-ASCII, comma") << QByteArray("Mikro, Größe ü") << "Mikro, Größe ü";
    QTest::newRow("escapes") << QByteArray("say \\\"hi\\\" \\\\ there") << "say \"hi\" \\ there";
    // QSettings gives a leading @ a meaning of its own and would read this form as a rectangle. In
    // a Name it has to stay text.
    QTest::newRow("@ form that is no text") << QByteArray("@Rect(1 2 3 4)") << "@Rect(1 2 3 4)";
    QTest::newRow("@@ for a leading @") << QByteArray("@@Home") << "@Home";
    // Only the first equals sign of the line separates the key from the value.
    QTest::newRow("equals sign") << QByteArray("a=b") << "a=b";
    QTest::newRow("hash") << QByteArray("#1 Micro") << "#1 Micro";
}

// Name and Family read back as the user wrote them; the table is neither
// replaced nor rewritten, and a later write of the store keeps them.
void TestPartsTable::handWrittenTextsReadAsWritten()
{
    QFETCH(QByteArray, written);
    QFETCH(QString, text);

    Section part = validPart;
    // Both fields get the same text, so each row tests the reading of Name and of Family.
    part.name = written;
    part.family = written;
    const QByteArray stored = sectionText(1, part) + sectionText(2, {"Empty"});
    writeStore(stored);

    {
        SettingsStore store(storeFile());
        PartsTable table;
        QCOMPARE(table.LoadParts(store), QString());
        QCOMPARE(table.ChipCount, 1);
        QCOMPARE(table.ReadChipArray(1).Name, text);
        QCOMPARE(table.ReadChipArray(1).Family, text);
        QCOMPARE(storeContent(), stored);
        QVERIFY(!QFileInfo::exists(backupFile()));

        // A change in another section makes sync() write the file anew. The part's texts are then
        // stored as the store writes them, and the load below has to give the same texts again,
        // whatever the bytes are now.
        store.write(application, QStringLiteral("Ports"), QStringLiteral("Com1"),
                    QStringLiteral("/dev/ttyUSB7"));
        QVERIFY(store.sync());
    }
    SettingsStore rewritten(storeFile());
    PartsTable table;
    QCOMPARE(table.LoadParts(rewritten), QString());
    QCOMPARE(table.ReadChipArray(1).Name, text);
    QCOMPARE(table.ReadChipArray(1).Family, text);
    QCOMPARE(rewritten.read(application, "Ports", "Com1"), QStringLiteral("/dev/ttyUSB7"));
}

void TestPartsTable::writtenTextsReadBackUnchanged_data()
{
    QTest::addColumn<QString>("text");

    // Each of these texts has something that an INI file or QSettings treats specially or that is
    // easily lost: separators, quotes, blanks at the ends, escapes, brackets, a leading @, comment
    // signs, a line break or characters beyond ASCII.
    for (const char *text : {"Flash Micro, rev B", "a;b", "  padded  ", "\"quoted\"", "8K \"Pro\"",
                             "back\\slash", "tab\there", "@Home", "@Rect(1 2 3 4)", "Größe µ 日本",
                             "ends with,", "=x", "[no section]", ";leading", "#1", "two\nlines"}) {
        const QString value = QString::fromUtf8(text);
        // The text also names its row. Line breaks and tabs are spelled out there to keep the name
        // on one line, on a copy, because replace() changes the string it is called on.
        QTest::newRow(qPrintable(QString(value).replace(QLatin1Char('\n'), QLatin1String("\\n"))
                                     .replace(QLatin1Char('\t'), QLatin1String("\\t"))))
            << value;
    }
}

void TestPartsTable::writtenTextsReadBackUnchanged()
{
    QFETCH(QString, text);
    {
        // Written by one store and read by another, so the value cannot come from the first one's
        // memory.
        SettingsStore store(storeFile());
        store.write(application, QStringLiteral("Part 1"), QStringLiteral("Name"), text);
        QVERIFY(store.sync());
    }
    const SettingsStore store(storeFile());
    QCOMPARE(store.read(application, "Part 1", "Name"), text);
}

void TestPartsTable::invalidSectionFallsBack_data()
{
    QTest::addColumn<Section>("second");
    QTest::addColumn<QString>("fault");

    // Copies validPart, lets the row spoil one field and returns the copy. Each row thus has a
    // single fault, and the notice has to be about that one.
    auto with = [](auto change) {
        Section section = validPart;
        change(section);
        return section;
    };
    // The fault column is searched for within the notice. Some rows give the whole sentence, slot
    // included, and others just enough to recognize it.
    QTest::newRow("Size 12288") << with([](Section &s) { s.size = "12288"; })
                                << "Part 2: Size \"12288\" is not 8192, 16384, 32768 or 65536";
    QTest::newRow("Size not a number") << with([](Section &s) { s.size = "8K"; }) << "Size \"8K\"";
    // 0 and 41 are the nearest values outside the range of 1 to 40.
    QTest::newRow("MaxFreq 0") << with([](Section &s) { s.maxFreq = "0"; })
                               << "Part 2: MaxFreq \"0\" is not a whole number from 1 to 40";
    QTest::newRow("MaxFreq 41") << with([](Section &s) { s.maxFreq = "41"; }) << "MaxFreq \"41\"";
    QTest::newRow("MaxFreq not a number") << with([](Section &s) { s.maxFreq = "fast"; }) << "MaxFreq";
    // A negative number alone is no fault, as the -5 in findIgnoresCase() shows. This one fails
    // for its size, since 16 bits with a sign reach down to -32768.
    QTest::newRow("MaxFreq beyond 16 bits") << with([](Section &s) { s.maxFreq = "-40000"; })
                                            << "MaxFreq";
    QTest::newRow("flag not a Boolean") << with([](Section &s) { s.plcc = "yes"; })
                                        << "Part 2: PLCC \"yes\" is not True, False or a number";
    // Assigning {} makes the field null, so the key is not written at all, and the notice quotes
    // an empty value for it.
    QTest::newRow("flag missing") << with([](Section &s) { s.qfp = {}; }) << "QFP \"\"";
    QTest::newRow("Number missing") << with([](Section &s) { s.number = {}; })
                                    << "Part 2: Number is missing";
    QTest::newRow("Name missing") << with([](Section &s) { s.name = {}; }) << "Name is missing";
    // Blanks around a value are not part of it, which leaves nothing of this name.
    QTest::newRow("Name only blanks") << with([](Section &s) { s.name = "   "; }) << "Name is missing";
    QTest::newRow("Family missing") << with([](Section &s) { s.family = {}; })
                                    << "Family is missing";
}

// The built-in list replaces the table only after the old file is kept beside.
void TestPartsTable::invalidSectionFallsBack()
{
    QFETCH(Section, second);
    QFETCH(QString, fault);

    // The first section is valid and only the second is spoiled. Still the whole table is
    // replaced, and P-1 is not among the numbers expected below.
    const QByteArray stored = sectionText(1, validPart) + sectionText(2, second)
                            + sectionText(3, {"Empty"});
    writeStore(stored);

    SettingsStore store(storeFile());
    PartsTable table;
    const QString notice = table.LoadParts(store);

    QCOMPARE(numbers(table), builtInNumbers);
    QVERIFY2(notice.contains(fault), qPrintable(notice));
    QVERIFY2(notice.contains(QStringLiteral("kept as ") + backupFile()), qPrintable(notice));
    QCOMPARE(content(backupFile()), stored);
    // Slot 2 held the bad section and slot 30 was not in the old file at all, so both show that
    // the full built-in table was written.
    const SettingsStore rewritten(storeFile());
    QCOMPARE(rewritten.read(application, "Part 2", "Number"), QStringLiteral("KX8-B"));
    QCOMPARE(rewritten.read(application, "Part 30", "Number"), QStringLiteral("Empty"));
}

void TestPartsTable::tableIsLeftAloneWhenNoCopyCanBeKept()
{
    // 12288 is not a permitted size, and the flags and MaxFreq are left out, so this table cannot
    // be accepted.
    const QByteArray stored = sectionText(1, {"P-1", "Some Micro", "F1", "12288"});
    writeStore(stored);
    // Nothing can be saved under the backup's name.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Kelvra.conf.bak")));

    SettingsStore store(storeFile());
    PartsTable table;
    const QString notice = table.LoadParts(store);

    // The built-in parts are used in memory all the same; only the file keeps its old table.
    QCOMPARE(numbers(table), builtInNumbers);
    QVERIFY2(notice.contains(QStringLiteral("no copy of the file could be kept")), qPrintable(notice));
    QVERIFY2(notice.contains(QStringLiteral("the file is left as it is")), qPrintable(notice));
    QCOMPARE(storeContent(), stored);
}

void TestPartsTable::troubledStoreIsNeverWritten_data()
{
    // kind selects the file that the test builds, and endings such as "invalid" and "no bom" vary
    // it. expected has P-1 where the table can be read in spite of the trouble, and the built-in
    // parts otherwise.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("noticeHas");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("FIFO") << "fifo" << "is not a regular file" << builtInNumbers;
    QTest::newRow("folder") << "folder" << "is not a regular file" << builtInNumbers;
    QTest::newRow("not INI, table valid")
        << "broken" << "has lines that are not in INI form" << QStringList{"P-1"};
    QTest::newRow("not INI, table invalid")
        << "broken invalid" << "has lines that are not in INI form" << builtInNumbers;
    // Here the path leads through a regular file as if that were a folder, so the settings file
    // neither exists nor can be created.
    QTest::newRow("folder that is a file")
        << "unwritable" << "could not be written" << builtInNumbers;
    // An editor's "Unicode" is read as what it is, and never written over.
    QTest::newRow("UTF-16, table valid") << "utf-16" << "is saved as UTF-16LE" << QStringList{"P-1"};
    QTest::newRow("UTF-16, table invalid")
        << "utf-16 invalid" << "is saved as UTF-16LE" << builtInNumbers;
    QTest::newRow("UTF-16 big-endian") << "utf-16be" << "is saved as UTF-16BE" << QStringList{"P-1"};
    QTest::newRow("UTF-8 with a byte order mark")
        << "utf-8 bom" << "UTF-8 with a byte order mark" << QStringList{"P-1"};
    // The same text as in the UTF-16 rows above, but nothing in it announces the encoding, so it
    // counts as lines that are not INI.
    QTest::newRow("UTF-16 without a byte order mark")
        << "utf-16 no bom" << "has lines that are not in INI form" << builtInNumbers;
    QTest::newRow("junk") << "junk" << "has lines that are not in INI form" << builtInNumbers;
}

// The settings file is read only when it is a regular file in INI form, and
// written only then; whatever it is, the load ends and says what happened.
void TestPartsTable::troubledStoreIsNeverWritten()
{
    QFETCH(QString, kind);
    QFETCH(QString, noticeHas);
    QFETCH(QStringList, expected);

    QString fileName = storeFile();
    QByteArray stored;
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(QFile::encodeName(fileName).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Kelvra.conf")));
    } else if (kind.startsWith(QLatin1String("utf-"))) {
        Section part = validPart;
        if (kind.endsWith(QLatin1String("invalid")))
            part.size = "12288";
        const QString text = QString::fromUtf8(sectionText(1, part) + sectionText(2, {"Empty"}));
        if (kind == QLatin1String("utf-8 bom")) {
            // toUtf8() adds no byte order mark, so its three bytes are put in front by hand.
            stored = "\xEF\xBB\xBF" + text.toUtf8();
        } else {
            // Every UTF-16 kind but this one is little-endian, the one without a mark included.
            const bool bigEndian = kind == QLatin1String("utf-16be");
            QStringEncoder encode(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                                  kind.endsWith(QLatin1String("no bom"))
                                      ? QStringConverter::Flag::Default
                                      : QStringConverter::Flag::WriteBom);
            stored = encode(text);
        }
        writeStore(stored);
    } else if (kind == QLatin1String("junk")) {
        // Bytes of every value, as a file that was never a settings file holds them.
        for (int n = 0; n < 3000; ++n)
            stored += char((n * 37 + n / 256) & 0xFF);
        // The loop has put every byte value into stored: 37 is odd, so n * 37 meets all 256 values
        // in 256 steps, and n / 256 shifts the sequence by one each round.
        writeStore(stored);
    } else if (kind.startsWith(QLatin1String("broken"))) {
        Section part = validPart;
        if (kind.endsWith(QLatin1String("invalid")))
            part.size = "12288";
        // mid(9) cuts off the line "[Part 1]", eight characters and a line break, and a header
        // without its closing bracket takes its place. The keys below it stay intact.
        stored = "[Part 1\n" + sectionText(1, part).mid(9) + sectionText(2, {"Empty"});
        writeStore(stored);
    } else {
        writeStore("not a folder");
        fileName = storeFile() + QStringLiteral("/Kelvra.conf");
    }
    const QFileInfo before(fileName);

    SettingsStore store(fileName);
    PartsTable table;
    const QString notice = table.LoadParts(store);
    // An ordinary setting is changed as well, and sync() has to refuse it: the store keeps off
    // such a file for any write, not only for that of the parts table.
    store.write(application, QStringLiteral("Ports"), QStringLiteral("Com1"), QStringLiteral("x"));
    QCOMPARE(store.sync(), false);

    // Compared for each kind, so a file that cannot be written still has to leave a usable table
    // in memory.
    QCOMPARE(numbers(table), expected);
    QVERIFY2(notice.contains(noticeHas), qPrintable(notice));
    QVERIFY2(notice.contains(fileName), qPrintable(notice));
    const QFileInfo after(fileName);
    QCOMPARE(after.isFile(), before.isFile());
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.exists(), before.exists());
    // Only a regular file has bytes to compare, and opening the FIFO to read it would wait for a
    // writer.
    if (before.isFile())
        QCOMPARE(content(fileName), stored);
    // A backup is made before a file is replaced, and none of these files is.
    QVERIFY(!QFileInfo::exists(fileName + QStringLiteral(".bak")));
}

// A file with no parts table may still hold what QSettings would not write
// back: it is kept before the built-in parts go in. The port list alone is
// Kelvra's own, written before the first parts table.
void TestPartsTable::fileWithoutTableIsKept_data()
{
    // kept says whether the file has to be copied to its .bak before the built-in parts are
    // written into it.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("kept");
    QTest::newRow("a comment") << QByteArray("; the parts go here\n") << true;
    QTest::newRow("other settings") << QByteArray("[Window]\nwidth=3\n") << true;
    QTest::newRow("only the ports") << QByteArray("[Ports]\nCom1=/dev/ttyUSB4\n") << false;
}
void TestPartsTable::fileWithoutTableIsKept()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, kept);
    writeStore(stored);

    SettingsStore store(storeFile());
    PartsTable table;
    const QString notice = table.LoadParts(store);

    QCOMPARE(numbers(table), builtInNumbers);
    QCOMPARE(QFileInfo::exists(backupFile()), kept);
    if (kept) {
        QCOMPARE(content(backupFile()), stored);
        QCOMPARE(notice, QStringLiteral("The settings file %1 holds no parts table. The built-in parts "
                                        "are used; the old file is kept as %2.")
                             .arg(storeFile(), backupFile()));
    } else {
        // With nothing but Kelvra's own ports in the file, the built-in parts go in without a
        // word, as on a first run.
        QCOMPARE(notice, QString());
    }
    // Kept or not, the file has the built-in table in the end.
    QCOMPARE(SettingsStore(storeFile()).read(application, "Part 1", "Number"), QStringLiteral("KX8-A"));
}

void TestPartsTable::findIgnoresCase()
{
    // The flags are spelled in other ways here, and MaxFreq is negative; the load has to accept
    // all of it without a notice.
    writeStore(sectionText(1, validPart)
               + sectionText(2, {"KX-Extra", "Odd Micro", "F2", "65536", "false", "TRUE", "0", "-5"})
               + sectionText(3, {"Empty"}));
    SettingsStore store(storeFile());
    PartsTable table;
    QCOMPARE(table.LoadParts(store), QString());

    // Negative MaxFreq and any spelling of the flags pass.
    QCOMPARE(table.ReadChipArray(2),
             (ChipRecord{"KX-Extra", "Odd Micro", "F2", 65536, false, true, false, -5}));
    // find() returns the part's place counted from 1, so 0 means that there is no such part. KX8-A
    // is built in but not found, because a stored table replaces the built-in parts and is not
    // added to them.
    QCOMPARE(table.find(QStringLiteral("kx-extra")), 2);
    QCOMPARE(table.find(QStringLiteral("p-1")), 1);
    QCOMPARE(table.find(QStringLiteral("KX8-A")), 0);
}

QTEST_GUILESS_MAIN(TestPartsTable)
#include "tst_partstable.moc"

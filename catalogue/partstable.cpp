/*
 * Fills the table of supported parts from the settings store, or from the built-in parts when the
 * store's table cannot be used. LoadParts reads the slots in order through readSection until the
 * end marker, a fault or the last slot; a fault hands over to useBuiltInParts, which refills the
 * table, keeps a backup where there is something to keep and then writes all sections through
 * writeSection. Reading and writing share section names, keys and the Empty marker, so a change on
 * one side needs the other. ChipCount bounds what parts() and find() see, so they find nothing
 * before LoadParts has run.
 */
#include "catalogue/partstable.h"

#include "base/filename.h"
#include "files/settingsstore.h"

#include <optional>
#include <utility>

namespace {

const QString application = QStringLiteral("Kelvra");
// Stands in Number and ends the table when it is read; the comparison is exact, so "empty" would
// be taken for a part number.
const QString emptyMarker = QStringLiteral("Empty");
// The section of the port box's device paths, which every program writes on its first run.
const QString portsSection = QStringLiteral("Ports");
constexpr qint16 highestMaxFreq = 40;

QString sectionName(int slot)
{
    return QStringLiteral("Part %1").arg(slot);
}

std::optional<qint32> toSize(const QString &text)
{
    bool converted = false;
    // Text that is no number or does not fit 32 bits fails the conversion, and so does the empty
    // text of a blank entry.
    const qint32 size = text.trimmed().toInt(&converted);
    if (!converted || (size != 8192 && size != 16384 && size != 32768 && size != 65536))
        return std::nullopt;
    return size;
}

std::optional<qint16> toMaxFreq(const QString &text)
{
    bool converted = false;
    // toShort() fails for what does not fit 16 bits, so "40000" is refused and does not wrap to a
    // negative number.
    const qint16 maxFreq = text.trimmed().toShort(&converted);
    // Negative values pass, as they always have.
    if (!converted || maxFreq == 0 || maxFreq > highestMaxFreq)
        return std::nullopt;
    return maxFreq;
}

// True or False in any case, or a number where non-zero is true.
std::optional<bool> toFlag(const QString &text)
{
    const QString word = text.trimmed();
    if (word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool converted = false;
    // "-1" and "0.5" are true, "0" and "0.0" are false; "yes" and an empty text are neither and
    // make the section invalid.
    const double number = word.toDouble(&converted);
    if (!converted)
        return std::nullopt;
    return number != 0;
}

QString flagText(bool flag)
{
    return flag ? QStringLiteral("True") : QStringLiteral("False");
}

// What a section means to LoadParts: store it and go on, stop with the table complete, or give up
// the whole table for the built-in parts.
enum class SectionRead { Part, EndMarker, Invalid };

// One section of the store, checked field by field; fault tells the first
// field that made it invalid.
SectionRead readSection(const SettingsStore &store, int slot, ChipRecord &record, QString &fault)
{
    const QString section = sectionName(slot);
    auto read = [&](const char *key) {
        return store.read(application, section, QLatin1String(key));
    };
    auto invalid = [&](const QString &why) {
        fault = section + QStringLiteral(": ") + why;
        return SectionRead::Invalid;
    };
    auto notConverted = [&](const char *key, const QString &text, const QString &expected) {
        return invalid(QStringLiteral("%1 \"%2\" is not %3").arg(QLatin1String(key), text, expected));
    };

    record.Number = read("Number");
    if (record.Number.isEmpty())
        return invalid(QStringLiteral("Number is missing"));
    // Has to come before the other fields: an unused slot is written with an empty Name and Size
    // 0, which would count as faults.
    if (record.Number == emptyMarker)
        return SectionRead::EndMarker;
    record.Name = read("Name");
    if (record.Name.isEmpty())
        return invalid(QStringLiteral("Name is missing"));
    record.Family = read("Family");
    if (record.Family.isEmpty())
        return invalid(QStringLiteral("Family is missing"));
    const QString sizeText = read("Size");
    const std::optional<qint32> size = toSize(sizeText);
    if (!size)
        return notConverted("Size", sizeText, QStringLiteral("8192, 16384, 32768 or 65536"));
    // Each key is paired with the field it fills, so the three flags share one check. The order
    // decides which fault is told when several flags are wrong.
    for (const auto &[key, flag] : {std::pair{"Dip", &record.DIP}, std::pair{"PLCC", &record.PLCC},
                                    std::pair{"QFP", &record.QFP}}) {
        const QString text = read(key);
        const std::optional<bool> converted = toFlag(text);
        if (!converted)
            return notConverted(key, text, QStringLiteral("True, False or a number"));
        *flag = *converted;
    }
    const QString maxFreqText = read("MaxFreq");
    const std::optional<qint16> maxFreq = toMaxFreq(maxFreqText);
    if (!maxFreq)
        return notConverted("MaxFreq", maxFreqText,
                            QStringLiteral("a whole number from 1 to %1").arg(highestMaxFreq));
    // On an invalid section the record is left partly filled; LoadParts stores it only when Part
    // is returned.
    record.Size = *size;
    record.MaxFreq = *maxFreq;
    return SectionRead::Part;
}

// Whether the store holds a parts table at all, valid or not: the first run
// finds none, and there is nothing to keep.
bool holdsTable(const SettingsStore &store)
{
    // One section in any slot is enough. A store with nothing but "Part 7" fails at slot 1, yet
    // holds something the user may want back.
    for (int slot = 1; slot <= PartsTable::SlotCount; ++slot) {
        if (store.hasSection(application, sectionName(slot)))
            return true;
    }
    return false;
}

// A slot beyond ChipCount is written as an empty record marked "Empty".
void writeSection(SettingsStore &store, int slot, const ChipRecord &record, bool valid)
{
    const QString section = sectionName(slot);
    auto write = [&](const char *key, const QString &value) {
        store.write(application, section, QLatin1String(key), value);
    };
    // All eight keys are written for an unused slot too, so that no value of an earlier part stays
    // behind in its section.
    write("Number", valid ? record.Number : emptyMarker);
    write("Name", valid ? record.Name : QString());
    write("Family", valid ? record.Family : QString());
    write("Size", QString::number(valid ? record.Size : 0));
    write("Dip", flagText(valid && record.DIP));
    write("PLCC", flagText(valid && record.PLCC));
    write("QFP", flagText(valid && record.QFP));
    write("MaxFreq", QString::number(valid ? record.MaxFreq : 0));
}

} // namespace

QString PartsTable::LoadParts(SettingsStore &store)
{
    for (int slot = 1; slot <= SlotCount; ++slot) {
        ChipRecord record;
        QString fault;
        const SectionRead read = readSection(store, slot, record, fault);
        if (read == SectionRead::EndMarker) {
            // The marker in slot 8 gives seven parts, and one in slot 1 gives an empty table that
            // is still valid. Sections after the marker are not read, so faults in them go
            // unnoticed.
            ChipCount = slot - 1;
            return store.problem();
        }
        if (read == SectionRead::Invalid)
            return useBuiltInParts(store, fault);
        // Stored at once, before the later slots are known to be valid; useBuiltInParts therefore
        // has to cope with slots already filled.
        StoreChipArray(slot, record);
    }
    ChipCount = SlotCount;
    return store.problem();
}

// The user's table is replaced only when it can be kept beside as it was.
QString PartsTable::useBuiltInParts(SettingsStore &store, const QString &fault)
{
    const QList<ChipRecord> builtIn = builtInParts();
    // The list counts from 0, the slots from 1.
    for (int n = 0; n < builtIn.size(); ++n)
        StoreChipArray(n + 1, builtIn.at(n));
    ChipCount = int(builtIn.size());
    // The table in memory is complete by now, so the program can work with it though nothing is
    // written.
    if (!store.isWritable())
        return store.problem() + QStringLiteral(" The built-in parts are used.");

    const QString file = FileName::shown(store.fileName());
    QString notice;
    // A file without a table may still hold what QSettings would not write
    // back: it is kept too, but for the port list Kelvra writes itself.
    const bool table = holdsTable(store);
    if (table || store.heldMoreThan(application, portsSection)) {
        const QString what = table ? QStringLiteral("The parts table in %1 is not valid (%2)").arg(file, fault)
                                   : QStringLiteral("The settings file %1 holds no parts table").arg(file);
        QString error;
        // The backup must come before the first writeSection, which overwrites the user's values;
        // when it fails, the return leaves the store untouched.
        if (!store.keepBackup(error)) {
            return QStringLiteral("%1, and no copy of the file could be kept (%2). The built-in parts "
                                  "are used; the file is left as it is.")
                .arg(what, error);
        }
        notice = QStringLiteral("%1. The built-in parts are used; the old file is kept as %2.")
                     .arg(what, FileName::shown(store.backupFileName()));
    }
    // If nine sections were good before the tenth failed, slots 8 and 9 still hold the user's
    // parts in memory behind seven built-in ones. The comparison with ChipCount writes them as
    // Empty.
    for (int n = 1; n <= SlotCount; ++n)
        writeSection(store, n, ReadChipArray(n), n <= ChipCount);
    // On a first run that is written without trouble, notice is still empty here and the user is
    // told nothing.
    if (!store.sync()) {
        const QString unwritten = QStringLiteral("The built-in parts could not be written to %1.").arg(file);
        notice = notice.isEmpty() ? unwritten : notice + QLatin1Char(' ') + unwritten;
    }
    return notice;
}

void PartsTable::StoreChipArray(int Index, const ChipRecord &record)
{
    // at() throws std::out_of_range for an Index outside 1 to SlotCount; an Index of 0 wraps to a
    // huge position and is caught as well.
    ChipArray.at(std::size_t(Index - 1)) = record;
}

ChipRecord PartsTable::ReadChipArray(int Index) const
{
    return ChipArray.at(std::size_t(Index - 1));
}

QList<ChipRecord> PartsTable::parts() const
{
    return QList<ChipRecord>(ChipArray.begin(), ChipArray.begin() + ChipCount);
}

int PartsTable::find(const QString &number) const
{
    // Nothing keeps two slots from having the same Number; the lowest one is found. Slots beyond
    // ChipCount may hold leftovers and are not searched.
    for (int slot = 1; slot <= ChipCount; ++slot) {
        if (ChipArray.at(std::size_t(slot - 1)).Number.compare(number, Qt::CaseInsensitive) == 0)
            return slot;
    }
    return 0;
}

#include "catalogue/partstable.h"

#include "platform/settingsstore.h"

#include <optional>

namespace {

const QString application = QStringLiteral("Kelvra");
const QString emptyMarker = QStringLiteral("Empty");
constexpr qint16 highestMaxFreq = 40;

QString sectionName(int slot)
{
    return QStringLiteral("Part %1").arg(slot);
}

std::optional<qint32> toSize(const QString &text)
{
    bool converted = false;
    const qint32 size = text.trimmed().toInt(&converted);
    if (!converted || (size != 8192 && size != 16384 && size != 32768 && size != 65536))
        return std::nullopt;
    return size;
}

std::optional<qint16> toMaxFreq(const QString &text)
{
    bool converted = false;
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
    const double number = word.toDouble(&converted);
    if (!converted)
        return std::nullopt;
    return number != 0;
}

QString flagText(bool flag)
{
    return flag ? QStringLiteral("True") : QStringLiteral("False");
}

enum class SectionRead { Part, EndMarker, Invalid };

// One section of the store, checked field by field.
SectionRead readSection(const SettingsStore &store, int slot, ChipRecord &record)
{
    const QString section = sectionName(slot);
    auto read = [&](const char *key) {
        return store.read(application, section, QLatin1String(key));
    };
    record.Number = read("Number");
    if (record.Number.isEmpty())
        return SectionRead::Invalid;
    if (record.Number == emptyMarker)
        return SectionRead::EndMarker;
    record.Name = read("Name");
    record.Family = read("Family");
    const std::optional<qint32> size = toSize(read("Size"));
    const std::optional<bool> dip = toFlag(read("Dip"));
    const std::optional<bool> plcc = toFlag(read("PLCC"));
    const std::optional<bool> qfp = toFlag(read("QFP"));
    const std::optional<qint16> maxFreq = toMaxFreq(read("MaxFreq"));
    if (record.Name.isEmpty() || record.Family.isEmpty() || !size || !dip || !plcc || !qfp
        || !maxFreq)
        return SectionRead::Invalid;
    record.Size = *size;
    record.DIP = *dip;
    record.PLCC = *plcc;
    record.QFP = *qfp;
    record.MaxFreq = *maxFreq;
    return SectionRead::Part;
}

// A slot beyond ChipCount is written as an empty record marked "Empty".
void writeSection(SettingsStore &store, int slot, const ChipRecord &record, bool valid)
{
    const QString section = sectionName(slot);
    auto write = [&](const char *key, const QString &value) {
        store.write(application, section, QLatin1String(key), value);
    };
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

void PartsTable::LoadParts(SettingsStore &store)
{
    for (int slot = 1; slot <= SlotCount; ++slot) {
        ChipRecord record;
        const SectionRead read = readSection(store, slot, record);
        if (read == SectionRead::EndMarker) {
            ChipCount = slot - 1;
            return;
        }
        if (read == SectionRead::Invalid) {
            const QList<ChipRecord> builtIn = builtInParts();
            for (int n = 0; n < builtIn.size(); ++n)
                StoreChipArray(n + 1, builtIn.at(n));
            ChipCount = int(builtIn.size());
            for (int n = 1; n <= SlotCount; ++n)
                writeSection(store, n, ReadChipArray(n), n <= ChipCount);
            return;
        }
        StoreChipArray(slot, record);
    }
    ChipCount = SlotCount;
}

void PartsTable::StoreChipArray(int Index, const ChipRecord &record)
{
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
    for (int slot = 1; slot <= ChipCount; ++slot) {
        if (ChipArray.at(std::size_t(slot - 1)).Number.compare(number, Qt::CaseInsensitive) == 0)
            return slot;
    }
    return 0;
}

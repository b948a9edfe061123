#pragma once

#include "catalogue/chiprecord.h"

#include <QList>
#include <QString>

#include <array>

class SettingsStore;

// The table of supported parts: 30 slots numbered from 1, of which 1 to
// ChipCount are valid, and the slot of the selected part.
class PartsTable
{
public:
    static constexpr int SlotCount = 30;

    // Builds the table from the settings store (sections "Part 1" to
    // "Part 30" of application "Kelvra"). A store without a valid table,
    // including one whose Size, MaxFreq or package flag does not convert,
    // gives the built-in parts, which are then written over all 30 sections:
    // a table that was there is first kept as the store's backup file, and
    // is left alone when that fails. Nothing is written to a store with a
    // problem(). Returns what the user must be told (the fault, the backup,
    // a failed write, the store's problem), or "" for a table read as it is
    // or a first run.
    [[nodiscard]] QString LoadParts(SettingsStore &store);

    // Slot Index, 1 to SlotCount. Storing does not change ChipCount.
    void StoreChipArray(int Index, const ChipRecord &record);
    ChipRecord ReadChipArray(int Index) const;

    // Slots 1 to ChipCount, in slot order.
    QList<ChipRecord> parts() const;
    // The slot of the part with this Number (case-insensitive), 0 for none.
    int find(const QString &number) const;

    int ChipCount = 0;
    int ChipIndex = 0; // the selected part's slot; 0 until a part is selected

private:
    QString useBuiltInParts(SettingsStore &store, const QString &fault);

    std::array<ChipRecord, SlotCount> ChipArray;
};

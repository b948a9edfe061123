// The parts table read from a settings store whose file is the input.
//
// Whatever the file holds, the table must come out of it with every part
// usable (a name, a family, a flash size the parts have, a frequency limit),
// and a second load from the file, which the first may have rewritten with
// the built-in parts, must give the same table without a fault to report.

#include "catalogue/partstable.h"
#include "files/settingsstore.h"
#include "tests/fuzz/fuzzcheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {

QString describe(const ChipRecord &part)
{
    return QStringLiteral("%1 / %2 / %3 / %4 / %5").arg(part.Number, part.Name, part.Family)
        .arg(part.Size).arg(part.MaxFreq);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QTemporaryDir folder;
    // A new name for every input: QSettings keeps what it read of a file by
    // its name, and would not always notice new content of the same size.
    static int run = 0;
    const QString path = folder.filePath(QStringLiteral("Kelvra-%1.conf").arg(run++));
    writeInput(path, data, size);

    PartsTable table;
    bool writable = false;
    {
        SettingsStore store(path);
        writable = store.isWritable();
        (void)table.LoadParts(store); // what it tells the user is judged by the second load
    }
    require(table.ChipCount >= 0 && table.ChipCount <= PartsTable::SlotCount,
            "the table holds 0 to 30 parts");
    for (const ChipRecord &part : table.parts()) {
        const bool usable = !part.Number.isEmpty() && !part.Name.isEmpty() && !part.Family.isEmpty()
            && QList<qint32>{8192, 16384, 32768, 65536}.contains(part.Size) && part.MaxFreq != 0
            && part.MaxFreq <= 40;
        require(usable, "every part in the table is usable", describe(part));
    }

    PartsTable again;
    SettingsStore reopened(path);
    const QString toldAgain = again.LoadParts(reopened);
    require(again.ChipCount == table.ChipCount && again.parts() == table.parts(),
            "a second load gives the same table");
    require(!writable || toldAgain.isEmpty(),
            "a store that could be written holds a table that reads without a fault", toldAgain);
    QFile::remove(path);
    QFile::remove(reopened.backupFileName());
    return 0;
}

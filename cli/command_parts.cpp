#include "catalogue/partstable.h"
#include "cli/clisession.h"
#include "cli/columntext.h"
#include "cli/command.h"

namespace {

QString packages(const ChipRecord &part)
{
    QStringList names;
    if (part.DIP)
        names.append(QStringLiteral("DIP"));
    if (part.PLCC)
        names.append(QStringLiteral("PLCC"));
    if (part.QFP)
        names.append(QStringLiteral("QFP"));
    return names.isEmpty() ? QStringLiteral("-") : names.join(QLatin1Char(' '));
}

// The table as the part box lists it, in columns as wide as their widest entry.
int runParts(CliSession &session)
{
    const PartsTable &table = session.parts();

    QList<QStringList> rows = {{QStringLiteral("Number"), QStringLiteral("Name"),
                                QStringLiteral("Family"), QStringLiteral("Size"),
                                QStringLiteral("Packages"), QStringLiteral("MaxFreq")}};
    for (const ChipRecord &part : table.parts())
        rows.append({part.Number, part.Name, part.Family, QString::number(part.Size), packages(part),
                     QString::number(part.MaxFreq)});

    session.out() << columnText(rows);
    if (table.ChipCount == 0)
        session.feedback().status(QStringLiteral("The parts table in the settings is empty."));
    return CliExit::ok;
}

const CliCommandRegistration parts({
    QStringLiteral("parts"),
    QStringLiteral("parts"),
    QStringLiteral("List the supported parts (the settings' parts table, or the built-in one)."),
    {},
    runParts,
    {},
    0,
});

} // namespace

/*
 * Lists the parts table as aligned columns or as one JSON line. runParts takes the table from the
 * session and gives it to printTable or partsLine, which both get a part's package names from
 * packages(). The command works from the table alone, so it takes none of the shared options.
 */
#include "catalogue/partstable.h"
#include "cli/clisession.h"
#include "cli/columntext.h"
#include "cli/command.h"
#include "cli/jsonresults.h"

namespace {

// The names come in a fixed order: DIP, PLCC, QFP. A part with none of them gives an empty list,
// which becomes an empty array in the JSON and "-" in the table, where an empty cell would be easy
// to misread.
QStringList packages(const ChipRecord &part)
{
    QStringList names;
    if (part.DIP)
        names.append(QStringLiteral("DIP"));
    if (part.PLCC)
        names.append(QStringLiteral("PLCC"));
    if (part.QFP)
        names.append(QStringLiteral("QFP"));
    return names;
}

QByteArray partsLine(const QList<ChipRecord> &parts)
{
    QList<QByteArray> entries;
    for (const ChipRecord &part : parts) {
        QList<QByteArray> packageNames;
        for (const QString &name : packages(part))
            packageNames.append(jsonText(name));
        entries.append(orderedObject({{"number", jsonText(part.Number)},
                                      {"name", jsonText(part.Name)},
                                      {"family", jsonText(part.Family)},
                                      {"size", jsonText(part.Size)},
                                      {"packages", jsonArray(packageNames)},
                                      {"max_freq", jsonText(part.MaxFreq)}}));
    }
    return jsonLine("parts", {{"parts", jsonArray(entries)}});
}

// The table in columns as wide as their widest entry.
void printTable(CliSession &session, const PartsTable &table)
{
    // The header goes in as the first row, so its words count towards the column widths too.
    QList<QStringList> rows = {{QStringLiteral("Number"), QStringLiteral("Name"),
                                QStringLiteral("Family"), QStringLiteral("Size"),
                                QStringLiteral("Packages"), QStringLiteral("MaxFreq")}};
    for (const ChipRecord &part : table.parts()) {
        const QStringList names = packages(part);
        rows.append({part.Number, part.Name, part.Family, QString::number(part.Size),
                     names.isEmpty() ? QStringLiteral("-") : names.join(QLatin1Char(' ')),
                     QString::number(part.MaxFreq)});
    }

    session.out() << columnText(rows);
}

// The table as the part box lists it.
int runParts(CliSession &session)
{
    const PartsTable &table = session.parts();
    if (wantsJson(session))
        session.out() << partsLine(table.parts());
    else
        printTable(session, table);
    // An empty table is no failure: the header or the empty JSON list is already printed, the
    // message goes to the feedback, and the status stays ok.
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

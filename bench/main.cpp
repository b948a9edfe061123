// kelvra-bench: how close each operation comes to the line's own time, and
// what the host spends meanwhile, against the built-in simulated part.

#include "base/optionwords.h"
#include "base/usagetext.h"
#include "base/versiontext.h"
#include "bench/benchreport.h"
#include "bench/benchruns.h"
#include "bench/linebench.h"
#include "protocol/seriallink.h"
#include "runtime/qteventloop.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>
#include <QTextStream>

// Settles the command line first, then runs either the line's benchmark alone or the groups
// against the simulated part, printing each group's table as soon as it is done. The exit status
// is 0 when the rows that ran succeeded, 1 when one failed, 2 for a usage error and 3 when the
// JSON file could not be written.
int main(int argc, char *argv[])
{
    useQtEventLoop();
    QCoreApplication app(argc, argv);
    const QString program = QStringLiteral("kelvra-bench");
    QCoreApplication::setApplicationName(program);
    QCoreApplication::setApplicationVersion(QStringLiteral(KELVRA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs program, verify and read of 8 KB and 64 KB, a blank check and a protection read "
        "against the simulated part at 19200 baud, program and read of 64 KB at 57600 and "
        "115200 baud, program and read of 8 KB through ser2net (raw, RFC 2217, and raw with its "
        "character delay), then the 8 KB transfers in bursts and the 8 KB cases unpaced, then "
        "program + verify of 8 KB on 1, 2, 4 and 8 paced parts at once, then the station's loop "
        "waiting on 8 ports. With --line, only the line's benchmark against its server."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Displays version information."));
    parser.addOption(version);
    const QCommandLineOption quick(QStringLiteral("quick"),
                                   QStringLiteral("Only the 8 KB cases (the faster rates too)."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Also write the figures as JSON to FILE."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption boardsOnly(QStringLiteral("boards-only"),
                                        QStringLiteral("Only the runs on several boards at once."));
    const QCommandLineOption waitingOnly(QStringLiteral("waiting-only"),
                                         QStringLiteral("Only the station's loop waiting on 8 ports."));
    const QCommandLineOption line(QStringLiteral("line"),
                                  QStringLiteral("Only the line's benchmark, against the line's server CONNINFO (a "
                                                 "role that may set up the schema and make counters): a take and a "
                                                 "record per board, and 20 stations at once."),
                                  QStringLiteral("CONNINFO"));
    // help and version are with the parser already, and QCommandLineParser refuses a name it has.
    // They are joined to this list again for the usage error, which needs the names of all
    // options.
    const QList<QCommandLineOption> options = {quick, boardsOnly, waitingOnly, line, json};
    parser.addOptions(options);
    // A usage error is exit 2, as in the other programs (Qt's process() would end with 1).
    const QStringList arguments = QCoreApplication::arguments();
    if (!parser.parse(arguments)) {
        QTextStream(stderr) << usageErrorText(
            program, parseErrorText(parser, arguments, dashedNames(options + QList{help, version})));
        return 2;
    }
    // parse() does not act on these options, so they are answered here. They come before the check
    // for stray arguments: "--help x" prints the help and ends with 0, while an unknown option
    // beside --help has already ended with 2.
    if (parser.isSet(help)) {
        QTextStream(stdout) << helpText(parser, program);
        return 0;
    }
    if (parser.isSet(version)) {
        QTextStream(stdout) << versionText(program);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        QTextStream(stderr) << usageErrorText(
            program, QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
        return 2;
    }

    // Returns from within, so the options for the simulated part have no effect beside --line.
    if (parser.isSet(line)) {
        const QList<LineBenchRow> lineRows = runLineBenchmark(parser.value(line), 20);
        QTextStream(stdout) << lineTable(lineRows);
        // The list has at least one row, since a JobError on the way to the first one adds a
        // failed row; an unreachable server cannot pass as an empty success.
        return std::all_of(lineRows.begin(), lineRows.end(), [](const LineBenchRow &row) { return row.succeeded; }) ? 0 : 1;
    }
    QList<BenchRow> rows;
    if (!parser.isSet(boardsOnly) && !parser.isSet(waitingOnly)) {
        // Sizes in KB.
        rows = runBenchmark(parser.isSet(quick) ? QList<int>{8} : QList<int>{8, 64});
        QTextStream(stdout) << benchTable(rows) << '\n'
                            << benchRateComparison(rows, ispBaudRate()) << '\n' << Qt::flush;
    }
    // Stays empty when its runs are skipped, as rows does; the JSON and the exit status below are
    // built from the lists either way.
    QList<BoardsRow> boardsRows;
    if (!parser.isSet(waitingOnly)) {
        boardsRows = runBoardsBenchmark();
        QTextStream(stdout) << boardsTable(boardsRows) << '\n' << Qt::flush;
    }
    const QList<WaitingRow> waitingRows = runWaitingBenchmark();
    QTextStream(stdout) << waitingTable(waitingRows);

    if (parser.isSet(json)) {
        // QSaveFile writes to a temporary file that replaces FILE at commit(), so a failed write
        // leaves an earlier FILE as it was. The conditions stop at the first step that fails, and
        // errorString() then tells about that step. This exit comes before the one for failed
        // rows, so 3 wins over 1.
        QSaveFile file(parser.value(json));
        if (!file.open(QIODevice::WriteOnly) || file.write(benchJson(rows, boardsRows, waitingRows)) < 0 || !file.commit()) {
            QTextStream(stderr) << "Cannot write " << parser.value(json) << ": " << file.errorString() << '\n';
            return 3;
        }
    }
    // all_of is true for an empty list, so a skipped group does not count as a failure: with
    // --waiting-only, waitingRows alone decides.
    const bool allSucceeded =
        std::all_of(rows.begin(), rows.end(), [](const BenchRow &row) { return row.measured.succeeded; })
        && std::all_of(boardsRows.begin(), boardsRows.end(), [](const BoardsRow &row) { return row.succeeded; })
        && std::all_of(waitingRows.begin(), waitingRows.end(), [](const WaitingRow &row) { return row.succeeded; });
    return allSucceeded ? 0 : 1;
}

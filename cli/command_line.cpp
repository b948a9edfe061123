/*
 * Works on the line's PostgreSQL server through five actions, named by the first argument of one
 * command. runLine picks the action, which checks its argument count and its options before lineOf
 * connects, so wrong usage costs no connection. Apart from init, which sets up the schema, each
 * action calls LineSchema::requireCurrent before its own query. Values from the command line reach
 * the queries as numbered parameters, not as part of the SQL text.
 */
#include "cli/clisession.h"
#include "cli/columntext.h"
#include "cli/command.h"
#include "cli/lineoptions.h"
#include "production/lineconnection.h"
#include "production/lineschema.h"
#include "production/linestation.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace {

// These names both declare the options in the registration and read them in the actions. They must
// stay above the registration: static objects of one file are initialised in the order of their
// definitions, and the registration copies the names while it is being built.
const QString startOption = QStringLiteral("start");
const QString lastOption = QStringLiteral("last");
const QString sinceOption = QStringLiteral("since");

// The line's records as the production log has them, with the station after the time.
const QString recordLine = QStringLiteral(
    "regexp_replace(line, '^(\\{\"time\":\"[^\"]*\",)', '\\1\"station\":' || to_json(station)::text || ',')");

// Stops with a usage error when no line is configured. The caller keeps the returned pointer for
// as long as it uses the connection.
std::shared_ptr<LineConnection> lineOf(const CliSession &session)
{
    const LineSettings line = lineSettings(session);
    if (!line.enabled())
        throw CliError(CliExit::usage, QStringLiteral("line needs --line CONNINFO (or KELVRA_LINE)."));
    return connectToLine(line.conninfo);
}

// The action and its own arguments: `count` words in all.
void requireArguments(const CliSession &session, int count, const QString &usage)
{
    if (session.arguments().size() != count)
        throw CliError(CliExit::usage, QStringLiteral("Usage: kelvra-cli %1").arg(usage));
}

// A counter's number from an option: decimal, 0 up to the largest the server holds.
QString numberOption(const CliSession &session, const QString &option)
{
    const QString text = session.parser().value(option);
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    // toLongLong refuses empty text and anything above 9223372036854775807, but it accepts a sign;
    // the digit test is what refuses +5.
    if (!ok || number < 0 || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        throw CliError(CliExit::usage, QStringLiteral("--%1 takes a decimal number from 0 to %2, not '%3'.")
                                           .arg(option)
                                           .arg(std::numeric_limits<qint64>::max())
                                           .arg(text));
    // Writing the number back gives it one form: 007 becomes 7.
    return QString::number(number);
}

// Rows as columns; a NULL shows as "-".
void printTable(CliSession &session, const QStringList &header, const QList<LineRow> &rows)
{
    QList<QStringList> texts = {header};
    for (const LineRow &row : rows) {
        QStringList line;
        for (const LineValue &value : row)
            line.append(value.value_or(QStringLiteral("-")));
        texts.append(line);
    }
    session.out() << columnText(texts);
}

void printLines(CliSession &session, const QList<LineRow> &rows)
{
    // value(0) copes with a row that has no columns; such a row and a NULL both print as an empty
    // line.
    for (const LineRow &row : rows)
        session.out() << row.value(0).value_or(QString()) << '\n';
}

int runInit(CliSession &session)
{
    requireArguments(session, 1, QStringLiteral("line init"));
    const auto line = lineOf(session);
    // setUp returns the version it found, so a result equal to LineSchema::version means that the
    // schema was current already.
    const int before = LineSchema::setUp(*line);
    session.out() << (before == LineSchema::version
                          ? QStringLiteral("The line's schema on %1 is at version %2 already.\n")
                                .arg(line->serverName())
                                .arg(LineSchema::version)
                          : QStringLiteral("The line's schema on %1 is now at version %2 (it was at %3).\n")
                                .arg(line->serverName())
                                .arg(LineSchema::version)
                                .arg(before));
    return CliExit::ok;
}

int runCounter(CliSession &session)
{
    requireArguments(session, 2, QStringLiteral("line counter NAME --start N [--last M]"));
    const QString name = session.arguments().at(1);
    if (!session.parser().isSet(startOption))
        throw CliError(CliExit::usage, QStringLiteral("line counter needs --start N, its first number."));
    const QString start = numberOption(session, startOption);
    // Without --last the value stays empty and goes to the server as NULL, which runStatus later
    // shows as "-".
    const LineValue last = session.parser().isSet(lastOption) ? LineValue(numberOption(session, lastOption))
                                                              : LineValue();
    // numberOption has limited both texts to what a qint64 holds, so these conversions cannot
    // fail. Equal numbers pass: --start 5 --last 5 makes a counter that gives one number.
    if (last && last->toLongLong() < start.toLongLong())
        throw CliError(CliExit::usage, QStringLiteral("--last %1 is below --start %2.").arg(*last, start));
    const auto line = lineOf(session);
    LineSchema::requireCurrent(*line);
    try {
        line->query(QStringLiteral("INSERT INTO kelvra.counters (name, next, last) VALUES ($1, $2, $3)"),
                    {name, start, last});
    } catch (const LineRefusal &refusal) {
        // The insert itself finds out that the name is taken, so no separate look-up is needed
        // that another station could get in behind. A taken name is a usage error; every other
        // refusal ends as failed, with the server's reason.
        if (refusal.sqlState == "23505")
            throw CliError(CliExit::usage, QStringLiteral("The line has a serial counter '%1' already.").arg(name));
        throw CliError(CliExit::failed, QStringLiteral("The line's server %1 refused the counter: %2")
                                            .arg(line->serverName(), refusal.reason));
    }
    session.out() << QStringLiteral("The serial counter '%1' gives %2 %3.\n")
                         .arg(name, start, last ? QStringLiteral("to %1").arg(*last) : QStringLiteral("and up"));
    return CliExit::ok;
}

int runStatus(CliSession &session)
{
    requireArguments(session, 1, QStringLiteral("line status"));
    const auto line = lineOf(session);
    LineSchema::requireCurrent(*line);
    // The counts are subqueries rather than joins, so a counter without returned numbers or
    // records still gets its row, with 0 in those columns. DISTINCT counts a serial number once,
    // even when several records mark it as spent.
    printTable(session, {QStringLiteral("Counter"), QStringLiteral("Next"), QStringLiteral("Last"),
                         QStringLiteral("Returned"), QStringLiteral("Spent")},
               line->query(QStringLiteral(
                   "SELECT c.name, c.next, c.last, "
                   "(SELECT count(*) FROM kelvra.returned r WHERE r.counter = c.name), "
                   "(SELECT count(DISTINCT x.serial) FROM kelvra.records x "
                   " WHERE x.counter = c.name AND x.serial_spent) "
                   "FROM kelvra.counters c ORDER BY c.name")));
    session.out() << '\n';
    // Highest ids first and no more than 20 rows, so the table stays short however many records
    // the line has.
    printTable(session, {QStringLiteral("Time"), QStringLiteral("Station"), QStringLiteral("Port"),
                         QStringLiteral("Serial"), QStringLiteral("Exit"), QStringLiteral("Result")},
               line->query(QStringLiteral(
                   "SELECT to_char(time AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'), station, port, serial, "
                   "exit_status, result FROM kelvra.records ORDER BY id DESC LIMIT 20")));
    return CliExit::ok;
}

int runFind(CliSession &session)
{
    requireArguments(session, 2, QStringLiteral("line find SERIAL"));
    const QString serial = session.arguments().at(1);
    const auto line = lineOf(session);
    LineSchema::requireCurrent(*line);
    // recordLine inserts the station after the time: {"time":"T","exit":0} from station A comes
    // back as {"time":"T","station":"A","exit":0}. A line that does not begin with a time field
    // comes back unchanged.
    const QList<LineRow> rows = line->query(
        QStringLiteral("SELECT %1 FROM kelvra.records WHERE serial = $1 ORDER BY id").arg(recordLine), {serial});
    printLines(session, rows);
    if (!rows.isEmpty())
        return CliExit::ok;
    // The message goes to the feedback and not to out(), which carries only records; the failed
    // status lets a script tell that there were none.
    session.feedback().status(QStringLiteral("The line has no record of the serial number %1.").arg(serial));
    return CliExit::failed;
}

int runExport(CliSession &session)
{
    requireArguments(session, 1, QStringLiteral("line export [--since TIME]"));
    LineValue since;
    if (session.parser().isSet(sinceOption)) {
        const QString text = session.parser().value(sinceOption);
        const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!time.isValid())
            throw CliError(CliExit::usage, QStringLiteral("--since takes a time such as 2027-01-02T08:00:00Z "
                                                          "or 2027-01-02, not '%1'.").arg(text));
        since = time.toUTC().toString(Qt::ISODateWithMs);
    }
    // Without --since the parameter is NULL, which makes the first half of the WHERE clause true
    // for every record, so one query serves both cases.
    const auto line = lineOf(session);
    LineSchema::requireCurrent(*line);
    printLines(session, line->query(QStringLiteral("SELECT %1 FROM kelvra.records "
                                                   "WHERE $1::timestamptz IS NULL OR time >= $1::timestamptz "
                                                   "ORDER BY id").arg(recordLine),
                                    {since}));
    return CliExit::ok;
}

int runLine(CliSession &session)
{
    const QList<std::pair<QString, int (*)(CliSession &)>> actions = {
        {QStringLiteral("init"), runInit},     {QStringLiteral("counter"), runCounter},
        {QStringLiteral("status"), runStatus}, {QStringLiteral("find"), runFind},
        {QStringLiteral("export"), runExport},
    };
    // With no argument at all value(0) gives an empty string, which matches no action and picks
    // the first of the two messages below.
    const QString action = session.arguments().value(0);
    for (const auto &[name, run] : actions) {
        if (name == action)
            return run(session);
    }
    throw CliError(CliExit::usage, action.isEmpty()
                                       ? QStringLiteral("line needs init, counter, status, find or export.")
                                       : QStringLiteral("line takes init, counter, status, find or export, not '%1'.")
                                             .arg(action));
}

// The number of arguments depends on the action, so it is left open here and requireArguments
// holds each action to its own count. needsPart keeps its default of false, as the actions talk to
// the server and not to a part.
const CliCommandRegistration line({
    QStringLiteral("line"),
    QStringLiteral("line init|counter NAME --start N [--last M]|status|find SERIAL|export [--since TIME]"),
    QStringLiteral("The line of stations on its PostgreSQL server (--line): set up its schema and roles, "
                   "make a serial counter, show the counters and the last boards, a serial number's records, "
                   "or every record as JSON lines."),
    {
        {startOption, QStringLiteral("line counter: the counter's first number, decimal."), QStringLiteral("N")},
        {lastOption, QStringLiteral("line counter: its last number; default: none."), QStringLiteral("M")},
        {sinceOption, QStringLiteral("line export: only the records from TIME on (ISO 8601, UTC unless it "
                                     "says otherwise)."),
         QStringLiteral("TIME")},
    },
    runLine,
    CliShared::Line,
    cliAnyArguments,
});

} // namespace

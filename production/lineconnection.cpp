#include "production/lineconnection.h"

#include "production/jobexit.h"

#include <QByteArrayList>

#include <libpq-fe.h>

#include <chrono>
#include <poll.h>

namespace {

// A server that answers nothing within this time is given up: the
// statement_timeout below ends any statement the server works on sooner.
constexpr std::chrono::milliseconds answerLimit{8000};

// Every connection's session: a statement or a lock that takes longer than
// this is ended by the server, and a commit is durable on the server's disk
// before it is reported, whatever the server's or the role's defaults say.
const char *const sessionSettings = "SET statement_timeout = '5s'; SET lock_timeout = '5s'; "
                                    "SET idle_in_transaction_session_timeout = '10s'; "
                                    "SET synchronous_commit = on";

// libpq's messages end in a newline and may go on over several lines.
QString oneLine(const char *message)
{
    return QString::fromUtf8(message).simplified();
}

// The reason of a failed connection without libpq's "connection to server at
// ... failed:" in front, which the message names already.
QString connectReason(const char *message)
{
    const QString first = QString::fromUtf8(message).section(QLatin1Char('\n'), 0, 0);
    const qsizetype failed = first.lastIndexOf(QStringLiteral("failed: "));
    return (failed >= 0 ? first.mid(failed + 8) : first).simplified();
}

QString errorField(const PGresult *result, int field)
{
    const char *text = PQresultErrorField(result, field);
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

QString lineConninfoProblem(const QString &conninfo)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        const QString reason = error ? oneLine(error) : QStringLiteral("out of memory");
        PQfreemem(error);
        return QStringLiteral("is not a connection string or URI: %1").arg(reason);
    }
    bool password = false;
    for (const PQconninfoOption *option = options; option->keyword; ++option) {
        if (qstrcmp(option->keyword, "password") == 0 && option->val && *option->val)
            password = true;
    }
    PQconninfoFree(options);
    if (!password)
        return {};
    return QStringLiteral("holds a password, which any user of this machine could read; give it in "
                          "~/.pgpass (or the file PGPASSFILE names), or in a service file (service=NAME), "
                          "instead");
}

QString lineConninfoRefusal(const QString &conninfo)
{
    const QString problem = lineConninfoProblem(conninfo);
    return problem.isEmpty() ? problem : QStringLiteral("--line %1.").arg(problem);
}

LineConnection::LineConnection(QString conninfo) : m_conninfo(std::move(conninfo)) {}

LineConnection::~LineConnection()
{
    PQfinish(m_connection);
}

void LineConnection::open()
{
    const std::lock_guard lock(m_mutex);
    ensureOpen();
}

QString LineConnection::serverName() const
{
    const std::lock_guard lock(m_mutex);
    return m_server;
}

void LineConnection::ensureOpen()
{
    if (m_connection && PQstatus(m_connection) == CONNECTION_OK)
        return;
    PQfinish(m_connection);
    // The connection string may set connect_timeout itself, but not the
    // client's encoding: the texts go to and fro as UTF-8.
    const QByteArray conninfo = m_conninfo.toUtf8();
    const char *const keywords[] = {"connect_timeout", "fallback_application_name", "dbname",
                                    "client_encoding", nullptr};
    const char *const values[] = {"5", "kelvra", conninfo.constData(), "UTF8", nullptr};
    m_connection = PQconnectdbParams(keywords, values, 1);
    const char *host = m_connection ? PQhost(m_connection) : nullptr;
    const char *port = m_connection ? PQport(m_connection) : nullptr;
    m_server = host && *host ? QString::fromUtf8(host) : QStringLiteral("localhost");
    if (port && *port)
        m_server += QLatin1Char(':') + QString::fromUtf8(port);
    if (!m_connection || PQstatus(m_connection) != CONNECTION_OK) {
        const QString reason = m_connection ? connectReason(PQerrorMessage(m_connection))
                                            : QStringLiteral("out of memory");
        PQfinish(m_connection);
        m_connection = nullptr;
        throw LineUnreachable(QStringLiteral("Cannot reach the line's server %1: %2").arg(m_server, reason));
    }
    // The server's notices ("already exists, skipping") are no concern of the station's operator.
    PQsetNoticeProcessor(m_connection, [](void *, const char *) {}, nullptr);
    if (!PQsendQuery(m_connection, sessionSettings))
        drop(oneLine(PQerrorMessage(m_connection)));
    collect();
}

QList<LineRow> LineConnection::query(const QString &sql, const QList<LineValue> &parameters)
{
    const std::lock_guard lock(m_mutex);
    ensureOpen();
    QByteArrayList texts;
    std::vector<const char *> values;
    texts.reserve(parameters.size());
    for (const LineValue &parameter : parameters) {
        texts.append(parameter ? parameter->toUtf8() : QByteArray());
        values.push_back(parameter ? texts.last().constData() : nullptr);
    }
    if (!PQsendQueryParams(m_connection, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(),
                           nullptr, nullptr, 0))
        drop(oneLine(PQerrorMessage(m_connection)));
    return collect();
}

void LineConnection::script(const QString &sql)
{
    const std::lock_guard lock(m_mutex);
    ensureOpen();
    if (!PQsendQuery(m_connection, sql.toUtf8().constData()))
        drop(oneLine(PQerrorMessage(m_connection)));
    collect();
}

QList<LineRow> LineConnection::collect()
{
    const auto deadline = std::chrono::steady_clock::now() + answerLimit;
    QList<LineRow> rows;
    std::optional<LineRefusal> refusal;
    for (;;) {
        while (PQisBusy(m_connection)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd wait = {PQsocket(m_connection), POLLIN, 0};
            const int ready = left.count() > 0 ? ::poll(&wait, 1, int(left.count())) : 0;
            if (ready == 0)
                drop(QStringLiteral("it did not answer within %1 s").arg(answerLimit.count() / 1000));
            if ((ready < 0 && errno != EINTR) || (ready > 0 && !PQconsumeInput(m_connection)))
                drop(oneLine(PQerrorMessage(m_connection)));
        }
        PGresult *result = PQgetResult(m_connection);
        if (!result)
            break;
        switch (PQresultStatus(result)) {
        case PGRES_TUPLES_OK:
            rows.clear();
            for (int row = 0; row < PQntuples(result); ++row) {
                LineRow values;
                for (int column = 0; column < PQnfields(result); ++column)
                    values.append(PQgetisnull(result, row, column)
                                      ? LineValue()
                                      : LineValue(QString::fromUtf8(PQgetvalue(result, row, column))));
                rows.append(values);
            }
            break;
        case PGRES_COMMAND_OK:
        case PGRES_EMPTY_QUERY:
            break;
        default:
            // The first error is the one that counts; the rest of a script is skipped after it.
            if (!refusal)
                refusal.emplace(m_server, errorField(result, PG_DIAG_MESSAGE_PRIMARY),
                                errorField(result, PG_DIAG_SQLSTATE).toLatin1(),
                                errorField(result, PG_DIAG_MESSAGE_DETAIL));
            break;
        }
        PQclear(result);
    }
    if (PQstatus(m_connection) != CONNECTION_OK)
        drop(oneLine(PQerrorMessage(m_connection)));
    if (refusal)
        throw *refusal;
    return rows;
}

void LineConnection::drop(const QString &reason)
{
    PQfinish(m_connection);
    m_connection = nullptr;
    throw LineUnreachable(QStringLiteral("The line's server %1 failed: %2").arg(m_server, reason));
}

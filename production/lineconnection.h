#pragma once

#include "production/joberror.h"
#include "production/jobexit.h"

#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

struct pg_conn;

// A value of a query's row or parameter; none is SQL's NULL.
using LineValue = std::optional<QString>;
using LineRow = QList<LineValue>;

// What the line's server refused: "The line's server HOST refused: REASON",
// with the server's reason alone, its SQLSTATE ("42501": no privilege) and
// its detail.
class LineRefusal : public JobError
{
public:
    LineRefusal(const QString &server, const QString &reason, QByteArray sqlState, QString detail)
        : JobError(JobExit::failed, QStringLiteral("The line's server %1 refused: %2").arg(server, reason)), reason(reason),
          sqlState(std::move(sqlState)), detail(std::move(detail))
    {
    }
    QString reason;
    QByteArray sqlState;
    QString detail;
};

// A server that cannot be reached, or that went away or stopped answering
// during a statement: "Cannot reach the line's server HOST: REASON", "The
// line's server HOST failed: REASON". What it did with the statement is not
// known.
class LineUnreachable : public JobError
{
public:
    explicit LineUnreachable(const QString &message) : JobError(JobExit::failed, message) {}
};

// What is wrong with the libpq connection string or URI of a line, said of
// it without its name ("holds a password, ..."): a password belongs in
// ~/.pgpass, PGPASSFILE or a service file, not on a command line that `ps`
// shows or in a job file others read. Empty when it is fine.
QString lineConninfoProblem(const QString &conninfo);
// The same of --line, as a sentence: "--line holds a password, ...".
QString lineConninfoRefusal(const QString &conninfo);

// One connection to the line's server, shared by every board's thread: a
// query at a time, under a lock. Every wait has an end: the connection gives
// up after connect_timeout (5 s unless the connection string says
// otherwise), the server ends a statement after 5 s (statement_timeout) and
// the client drops a server that does not answer within 8 s, so a server
// that is gone or hangs fails the query rather than the station. A lost
// connection is opened again by the next query.
class LineConnection
{
public:
    explicit LineConnection(QString conninfo);
    ~LineConnection();
    LineConnection(const LineConnection &) = delete;
    LineConnection &operator=(const LineConnection &) = delete;

    // Connects now; throws LineUnreachable.
    void open();
    // Runs one statement with $1.. parameters and returns its rows; throws
    // LineRefusal for what the server refused, LineUnreachable for a server
    // that cannot be reached or does not answer.
    QList<LineRow> query(const QString &sql, const QList<LineValue> &parameters = {});
    // Runs several statements without parameters, such as a transaction.
    void script(const QString &sql);

    // The server as messages name it: "HOST:PORT" (or the socket's folder).
    QString serverName() const;

private:
    // Opens the connection when there is none; m_mutex is held.
    void ensureOpen();
    // Waits for the answer to what was sent, up to the client's limit, and
    // returns the last result's rows; m_mutex is held.
    QList<LineRow> collect();
    // The connection is of no more use: the next query opens a new one.
    [[noreturn]] void drop(const QString &reason);

    QString m_conninfo;
    QString m_server;
    pg_conn *m_connection = nullptr;
    mutable std::mutex m_mutex;
};

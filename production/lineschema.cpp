/*
 * Holds the line's database schema as a list of SQL scripts, one per version, and brings a server
 * up to date with them or checks that it is. Both entry points read the server's version first and
 * turn away a newer one; setUp() then runs the versions that have no row in kelvra.schema_version.
 * In the SQL, take_serial() locks the counter's row before next_serial() picks a number, so two
 * stations cannot pick the same one at once. With 3 returned and next at 7, it gives 3 and leaves
 * next alone, then gives 7 and sets next to 8.
 */
#include "production/lineschema.h"

#include "production/jobexit.h"
#include "production/lineconnection.h"

#include <QList>

namespace {

// What each version adds to the one before, in order: version 1 is the first.
// A version once released is never changed; a change is a new version.
const QList<QString> migrations = {
    QStringLiteral(R"sql(
CREATE TABLE kelvra.counters (
    name text PRIMARY KEY,
    next bigint NOT NULL CHECK (next >= 0),
    last bigint CHECK (last >= 0),
    created timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE kelvra.returned (
    counter text NOT NULL REFERENCES kelvra.counters,
    number bigint NOT NULL,
    PRIMARY KEY (counter, number)
);
CREATE TABLE kelvra.taken (
    counter text NOT NULL REFERENCES kelvra.counters,
    number bigint NOT NULL,
    station text NOT NULL,
    taken timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (counter, number)
);
CREATE TABLE kelvra.records (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    record_key uuid NOT NULL UNIQUE,
    time timestamptz NOT NULL,
    station text NOT NULL,
    lot text,
    operator text,
    port text,
    part text,
    manufacturer_id text,
    device_id1 text,
    device_id2 text,
    job text NOT NULL,
    file text,
    file_hex text,
    sha256 text,
    range_start text,
    range_end text,
    counter text,
    serial text,
    serial_spent boolean,
    result text NOT NULL,
    exit_status integer NOT NULL,
    duration_ms bigint NOT NULL,
    line text NOT NULL,
    received timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX records_serial ON kelvra.records (serial);
CREATE INDEX records_time ON kelvra.records (time);
CREATE INDEX records_lot ON kelvra.records (lot);

-- A record is evidence: not even the owner changes or removes one.
CREATE FUNCTION kelvra.records_only_added() RETURNS trigger LANGUAGE plpgsql AS $f$
BEGIN
    RAISE EXCEPTION 'the records of a line are only ever added' USING ERRCODE = '42501';
END $f$;
CREATE TRIGGER records_only_added BEFORE UPDATE OR DELETE ON kelvra.records
    FOR EACH STATEMENT EXECUTE FUNCTION kelvra.records_only_added();
CREATE TRIGGER records_not_truncated BEFORE TRUNCATE ON kelvra.records
    FOR EACH STATEMENT EXECUTE FUNCTION kelvra.records_only_added();

-- The number the counter gives next, no larger than p_largest (what the
-- serial's bytes hold). KX001: no such counter; KX002: past its last
-- number (DETAIL: the last); KX003: the number does not fit (DETAIL: it).
CREATE FUNCTION kelvra.next_serial(p_counter text, p_largest bigint) RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
DECLARE
    c kelvra.counters;
    n bigint;
BEGIN
    SELECT * INTO c FROM kelvra.counters WHERE name = p_counter;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'no counter %', p_counter USING ERRCODE = 'KX001';
    END IF;
    SELECT min(number) INTO n FROM kelvra.returned WHERE counter = p_counter;
    IF n IS NULL THEN
        IF (c.last IS NOT NULL AND c.next > c.last) OR c.next = 9223372036854775807 THEN
            RAISE EXCEPTION 'counter % is past its last number', p_counter
                USING ERRCODE = 'KX002', DETAIL = coalesce(c.last, c.next - 1)::text;
        END IF;
        n := c.next;
    END IF;
    IF n > p_largest THEN
        RAISE EXCEPTION 'serial % does not fit', n USING ERRCODE = 'KX003', DETAIL = n::text;
    END IF;
    RETURN n;
END $f$;

-- Takes the next number for a board of p_station: a returned one first.
-- The counter's row is locked, so stations take their numbers one at a time.
CREATE FUNCTION kelvra.take_serial(p_counter text, p_largest bigint, p_station text) RETURNS bigint
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
DECLARE
    n bigint;
BEGIN
    PERFORM 1 FROM kelvra.counters WHERE name = p_counter FOR UPDATE;
    n := kelvra.next_serial(p_counter, p_largest);
    DELETE FROM kelvra.returned WHERE counter = p_counter AND number = n;
    IF NOT FOUND THEN
        UPDATE kelvra.counters SET next = n + 1 WHERE name = p_counter;
    END IF;
    INSERT INTO kelvra.taken (counter, number, station) VALUES (p_counter, n, p_station)
        ON CONFLICT (counter, number) DO UPDATE SET station = excluded.station, taken = now();
    RETURN n;
END $f$;

-- Gives back the number of a board of p_station that failed before any of
-- its bytes went out. Only a number that this station holds now, and that
-- no record shows as used or spent, goes back (KX004 otherwise).
CREATE FUNCTION kelvra.give_back_serial(p_counter text, p_number bigint, p_station text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
BEGIN
    PERFORM 1 FROM kelvra.counters WHERE name = p_counter FOR UPDATE;
    IF NOT EXISTS (SELECT FROM kelvra.taken
                   WHERE counter = p_counter AND number = p_number AND station = p_station)
       OR EXISTS (SELECT FROM kelvra.returned WHERE counter = p_counter AND number = p_number)
       OR EXISTS (SELECT FROM kelvra.records WHERE counter = p_counter AND serial = p_number::text
                  AND serial_spent IS DISTINCT FROM false) THEN
        RAISE EXCEPTION 'serial % is not held by station %', p_number, p_station USING ERRCODE = 'KX004';
    END IF;
    INSERT INTO kelvra.returned (counter, number) VALUES (p_counter, p_number);
END $f$;

DO $r$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'kelvra_station') THEN
        CREATE ROLE kelvra_station NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'kelvra_reader') THEN
        CREATE ROLE kelvra_reader NOLOGIN;
    END IF;
END $r$;
REVOKE ALL ON ALL TABLES IN SCHEMA kelvra FROM PUBLIC;
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA kelvra FROM PUBLIC;
GRANT USAGE ON SCHEMA kelvra TO kelvra_station, kelvra_reader;
GRANT SELECT ON kelvra.schema_version TO kelvra_station;
GRANT INSERT ON kelvra.records TO kelvra_station;
GRANT EXECUTE ON FUNCTION kelvra.next_serial(text, bigint), kelvra.take_serial(text, bigint, text),
    kelvra.give_back_serial(text, bigint, text) TO kelvra_station;
GRANT SELECT ON ALL TABLES IN SCHEMA kelvra TO kelvra_reader;
)sql"),
};

// Reads the highest version in kelvra.schema_version; 0 stands for a missing table as well as an
// empty one. to_regclass() answers NULL for a missing name instead of failing, which is what makes
// the first step work on a bare server. Nothing is locked, so the answer can be out of date as
// soon as another setUp() commits.
int foundVersion(LineConnection &connection)
{
    // Asked in two steps: a query that names a missing table fails as a whole.
    if (!connection.query(QStringLiteral("SELECT to_regclass('kelvra.schema_version')")).value(0).value(0))
        return 0;
    // max() over an empty table is one row holding NULL, which coalesce turns into 0.
    const QList<LineRow> rows =
        connection.query(QStringLiteral("SELECT coalesce(max(version), 0) FROM kelvra.schema_version"));
    // The fallbacks cover a result without a row, without a column or with NULL: each yields "0"
    // rather than an access past the end.
    return rows.value(0).value(0).value_or(QStringLiteral("0")).toInt();
}

// Ends setUp() and requireCurrent() alike when the server is ahead of this program, whose scripts
// stop at LineSchema::version. It throws on every path, so its callers need no return after it.
[[noreturn]] void refuseNewer(LineConnection &connection, int found)
{
    throw JobError(JobExit::usage, QStringLiteral("The line's server %1 holds the schema of version %2, newer "
                                                  "than this Kelvra knows (%3): update Kelvra.")
                                       .arg(connection.serverName())
                                       .arg(found)
                                       .arg(LineSchema::version));
}

} // namespace

// Runs the same script whether the server has nothing, an older version or the current one, as the
// script itself skips what is done. The account must be allowed to create the schema, and for
// version 1 also the two roles if the server lacks them. A newer server is refused before anything
// is written.
int LineSchema::setUp(LineConnection &connection)
{
    // Read before the script takes its lock, so it serves the refusal and the return value alone;
    // which versions to run is asked again under the lock. A call that waited for another one can
    // thus return 0 although version 1 was there by its turn.
    const int found = foundVersion(connection);
    if (found > version)
        refuseNewer(connection, found);
    // One transaction (a script without BEGIN is one), and one init at a
    // time: the advisory lock makes a second wait, which then finds each
    // version done and skips it.
    QString script = QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('kelvra.schema'));\n"
                                    "CREATE SCHEMA IF NOT EXISTS kelvra;\n"
                                    "CREATE TABLE IF NOT EXISTS kelvra.schema_version (\n"
                                    "    version integer PRIMARY KEY,\n"
                                    "    applied timestamptz NOT NULL DEFAULT now());\n");
    // Each version checks for its row and adds it in the same block, so a server at 1 would skip
    // the first block and run a second. Versions count from 1 and the list from 0: raising
    // LineSchema::version needs a new entry in migrations, or at() goes past the end. A migration
    // is quoted inside $init$ and $migration$, so its text may use tags such as $f$ but not those
    // two. It goes in with the last arg(), so a % in it is never taken for a place marker.
    for (int each = 1; each <= version; ++each)
        script += QStringLiteral("DO $init$ BEGIN\n"
                                 "IF NOT EXISTS (SELECT FROM kelvra.schema_version WHERE version = %1) THEN\n"
                                 "EXECUTE $migration$%2$migration$;\n"
                                 "INSERT INTO kelvra.schema_version (version) VALUES (%1);\n"
                                 "END IF; END $init$;\n")
                      .arg(each)
                      .arg(migrations.at(each - 1));
    try {
        // The advisory lock lasts until the transaction ends, by commit or by failure, so nothing
        // has to release it here.
        connection.script(script);
    } catch (const LineRefusal &refusal) {
        // A refusal at one statement undoes the whole script, versions that ran earlier in it
        // included. Both texts go in with a single arg() call, so a "%1" in the server's reason
        // stays as it is. Exceptions other than LineRefusal pass through unchanged.
        throw JobError(JobExit::failed, QStringLiteral("The line's server %1 refused to set up the schema: %2")
                                            .arg(connection.serverName(), refusal.reason));
    }
    // Lets the caller tell a first set-up (0) from a repeat (equal to version).
    return found;
}

// Changes nothing on the server, as a station's role has no right to create the schema;
// openLineStation() calls it before it opens the spool or sends a record.
void LineSchema::requireCurrent(LineConnection &connection)
{
    const int found = foundVersion(connection);
    if (found > version)
        refuseNewer(connection, found);
    // A found version of 0 ends here too, so a missing schema and an older one get the same
    // advice.
    if (found < version)
        throw JobError(JobExit::usage,
                       QStringLiteral("The line's server %1 has no schema of version %2: run kelvra-cli line init "
                                      "there first (as the database's owner).")
                           .arg(connection.serverName())
                           .arg(version));
}

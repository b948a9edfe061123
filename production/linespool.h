#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <mutex>

// Where a station keeps its board records until the line's server has them:
// an append-only file of JSON lines, each synced to disk before the board's
// result is reported, emptied once every line in it reached the server. A
// crash while a line was written leaves half a line at the end, which the
// next open drops: that board's result was never reported. The file is
// locked (flock) while it is used, so two programs of one station on one
// machine take turns, and a killed one leaves no lock behind.
class LineSpool
{
public:
    explicit LineSpool(QString path);
    ~LineSpool();
    LineSpool(const LineSpool &) = delete;
    LineSpool &operator=(const LineSpool &) = delete;

    // Opens the file, making it and its folder when they are missing; false
    // with the reason when it cannot.
    bool open(QString &error);

    // Holds the spool for this thread and this program while it lives.
    class Hold
    {
    public:
        explicit Hold(const LineSpool &spool);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        const LineSpool &m_spool;
        std::unique_lock<std::mutex> m_lock;
    };

    // With a Hold: appends the line (a "\n" is added) and syncs it to disk;
    // false with the reason when it cannot.
    bool append(const QByteArray &line, QString &error) const;
    // With a Hold: every whole line, oldest first.
    QList<QByteArray> lines() const;
    // With a Hold: the file is emptied, every line in it having reached the
    // server; false when it could not be, and the lines are sent again.
    bool clear() const;

    // The file as messages name it.
    QString shownName() const;

private:
    QString m_path;
    int m_fd = -1;
    mutable std::mutex m_mutex;
};

// The spool of a line's station: STATION.spool in $XDG_STATE_HOME/kelvra/line
// (~/.local/state by default), beside the fixtures' states of the line's counters.
QString lineSpoolPathOf(const QString &station);

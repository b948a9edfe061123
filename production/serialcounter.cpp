/*
 * Hands out serial numbers from a small text file that several processes can share. check(),
 * take() and giveBack() each build a LockedCounter, which opens and locks the file, parse its text
 * into a SerialCounterState, and write a whole new text over it by renaming. The lock is held
 * until that object goes out of scope, so one call's read and write are a single step to others
 * that take the lock. No counter value stays in memory between calls, and refusals and file errors
 * leave as JobError.
 */
#include "production/serialcounter.h"

#include "base/filename.h"
#include "production/joberror.h"
#include "production/jobexit.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno as it stands now, so no call that may change it can come between the failure and
// this.
QString errorText()
{
    return qt_error_string(errno);
}

std::optional<quint64> decimal(const QByteArray &word)
{
    // toULongLong() alone would also take a plus sign or spaces around the digits. What remains
    // for ok to catch is overflow: 18446744073709551616 gives no value.
    if (word.isEmpty() || !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    bool ok = false;
    const quint64 value = word.toULongLong(&ok);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

// The counter file, open and locked for as long as it lives.
class LockedCounter
{
public:
    explicit LockedCounter(const QString &name) : m_name(name), m_path(FileName::toBytes(realPath(name)))
    {
        // The lock is taken on the file that the name leads to when the lock
        // is granted: another process may have renamed a new file over it
        // while this one waited, and that lock would then guard nothing.
        for (;;) {
            // Without O_CREAT a missing counter is an error, so numbering never starts afresh by
            // itself.
            m_fd = ::open(m_path.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
            if (m_fd < 0)
                fail(QStringLiteral("Cannot open the serial counter %1: %2"));
            // Waits for as long as another process holds the lock; a signal that interrupts the
            // wait only starts it again.
            while (::flock(m_fd, LOCK_EX) != 0) {
                if (errno != EINTR)
                    fail(QStringLiteral("Cannot lock the serial counter %1: %2"));
            }
            struct stat locked = {}, named = {};
            if (::fstat(m_fd, &locked) != 0)
                fail(QStringLiteral("Cannot read the serial counter %1: %2"));
            // Device and inode tell whether name and descriptor still mean one file. If this
            // process waited on inode 10 and the holder renamed inode 11 into place, they differ,
            // and the loop opens the name again. A failed stat() goes round too, and open() then
            // reports the reason.
            if (::stat(m_path.constData(), &named) == 0 && named.st_dev == locked.st_dev
                && named.st_ino == locked.st_ino) {
                m_mode = locked.st_mode & 07777;
                return;
            }
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~LockedCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd); // and so the lock goes
    }
    LockedCounter(const LockedCounter &) = delete;
    LockedCounter &operator=(const LockedCounter &) = delete;

    SerialCounterState read() const
    {
        QByteArray text;
        char chunk[512];
        for (;;) {
            // Reads at an explicit offset, the bytes gathered so far, so the descriptor's own
            // position plays no part.
            const ssize_t count = ::pread(m_fd, chunk, sizeof chunk, text.size());
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                fail(QStringLiteral("Cannot read the serial counter %1: %2"));
            if (count == 0)
                break;
            text.append(chunk, count);
            // Checked after each chunk, so a wrong file, however large, is given up soon after 64
            // KiB instead of being read whole.
            if (text.size() > 65536)
                throw JobError(JobExit::fileError,
                               QStringLiteral("The serial counter %1 is not a counter file: it is too "
                                              "large.").arg(FileName::shown(m_name)));
        }
        QString reason;
        const std::optional<SerialCounterState> state = SerialCounterState::parse(text, reason);
        if (!state)
            throw JobError(JobExit::fileError, QStringLiteral("The serial counter %1 is not a counter "
                                                              "file: %2")
                                                   .arg(FileName::shown(m_name), reason));
        return *state;
    }

    // Replaces the file's text, durably, while the lock is held.
    void write(const SerialCounterState &state) const
    {
        const QFileInfo info(FileName::fromBytes(m_path));
        const QByteArray folder = FileName::toBytes(info.path());
        // One fixed name, only ever used under the lock: one that a kill left
        // behind is simply written over by the next change.
        const QByteArray temporary =
            folder + "/." + FileName::toBytes(info.fileName()) + ".kelvra-new";
        const QByteArray text = state.text();
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY,
                              m_mode);
        if (fd < 0)
            fail(QStringLiteral("Cannot write the serial counter %1: %2"));
        // fchmod() is needed because the umask trims the mode given to open(), and a leftover file
        // keeps its old one. The fsync() comes before the rename so that the counter's name never
        // leads to text not yet on the disk.
        const bool written = writeAll(fd, text) && ::fchmod(fd, m_mode) == 0 && ::fsync(fd) == 0;
        const int savedErrno = errno;
        ::close(fd);
        // The rename swaps old text for new in one step. From then on m_fd still leads to the
        // replaced file, so a LockedCounter serves one read() and then one write(), not a second
        // round.
        if (!written || ::rename(temporary.constData(), m_path.constData()) != 0) {
            // close() and unlink() may change errno, so the first cause is put back for fail() to
            // report.
            const int failedErrno = written ? errno : savedErrno;
            ::unlink(temporary.constData());
            errno = failedErrno;
            fail(QStringLiteral("Cannot write the serial counter %1: %2"));
        }
        // The rename itself is durable only once the folder is.
        const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool synced = folderFd >= 0 && ::fsync(folderFd) == 0;
        if (folderFd >= 0)
            ::close(folderFd);
        if (!synced)
            fail(QStringLiteral("Cannot write the serial counter %1: %2"));
    }

private:
    // The file a symbolic link leads to: the new text is renamed over it, not
    // over the link, so that every name of the counter keeps counting.
    static QString realPath(const QString &name)
    {
        // Empty when nothing exists under the name; the name as given then goes to open(), which
        // fails with the reason.
        const QString target = QFileInfo(name).canonicalFilePath();
        return target.isEmpty() ? name : target;
    }

    static bool writeAll(int fd, const QByteArray &text)
    {
        qsizetype done = 0;
        while (done < text.size()) {
            // write() may take only part of the text, so the loop goes on from the first byte not
            // yet written.
            const ssize_t count = ::write(fd, text.constData() + done, size_t(text.size() - done));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return false;
            done += count;
        }
        return true;
    }

    [[noreturn]] void fail(const QString &format) const
    {
        throw JobError(JobExit::fileError, format.arg(FileName::shown(m_name), errorText()));
    }

    QString m_name;
    QByteArray m_path;
    int m_fd = -1;
    mode_t m_mode = 0644;
};

} // namespace

// The inverse of parse(). With next 1000, last 1999 and 990 and 995 returned, it gives "1000 1999"
// and, on a second line, "returned 990 995".
QByteArray SerialCounterState::text() const
{
    QByteArray text = QByteArray::number(next);
    if (last)
        text += ' ' + QByteArray::number(*last);
    text += '\n';
    if (!returned.isEmpty()) {
        text += "returned";
        for (const quint64 number : returned)
            text += ' ' + QByteArray::number(number);
        text += '\n';
    }
    return text;
}

std::optional<SerialCounterState> SerialCounterState::parse(const QByteArray &text, QString &reason)
{
    // split() yields at least one element, even for empty text, so both first() calls are valid;
    // an empty word then fails in decimal().
    const QList<QByteArray> lines = text.trimmed().split('\n');
    const QList<QByteArray> first = lines.first().simplified().split(' ');
    SerialCounterState state;
    const std::optional<quint64> next = decimal(first.first());
    if (lines.size() > 2 || first.size() > 2 || !next) {
        reason = text.trimmed().isEmpty()
            ? QStringLiteral("it is empty; write the first number into it, such as 1000.")
            : QStringLiteral("its first line must be the next number, in decimal, and may be followed "
                             "by the last number.");
        return std::nullopt;
    }
    state.next = *next;
    if (first.size() == 2) {
        state.last = decimal(first.at(1));
        if (!state.last) {
            reason = QStringLiteral("the last number '%1' is not a decimal number.")
                         .arg(QString::fromLatin1(first.at(1)));
            return std::nullopt;
        }
    }
    if (lines.size() == 2) {
        const QList<QByteArray> words = lines.at(1).simplified().split(' ');
        if (words.first() != "returned") {
            reason = QStringLiteral("its second line may only list returned numbers.");
            return std::nullopt;
        }
        for (qsizetype i = 1; i < words.size(); ++i) {
            const std::optional<quint64> number = decimal(words.at(i));
            // A listed number at or above next would be handed out twice: with next 1000, a
            // returned 1005 would go out from the list and again when counting reached it.
            if (!number || *number >= state.next) {
                reason = QStringLiteral("'%1' is not a returned number below the next one.")
                             .arg(QString::fromLatin1(words.at(i)));
                return std::nullopt;
            }
            state.returned.append(*number);
        }
        // The order serves three users: adjacent_find() sees only equal neighbours, nextOf() takes
        // the first as the smallest, and giveBack() inserts by binary search.
        std::sort(state.returned.begin(), state.returned.end());
        // A number listed twice would be handed to two boards.
        if (const auto twice = std::adjacent_find(state.returned.begin(), state.returned.end());
            twice != state.returned.end()) {
            reason = QStringLiteral("the returned number %1 is listed twice.").arg(*twice);
            return std::nullopt;
        }
    }
    return state;
}

SerialCounter::SerialCounter(SerialSettings settings) : m_settings(std::move(settings)) {}

// Chooses the number without changing the state, so check() and take() follow the same rules.
// Returned numbers go first, smallest first, and are still given out when next has passed the last
// number.
quint64 SerialCounter::nextOf(const SerialCounterState &state) const
{
    // The largest 64-bit number is never handed out: the counter could not go past it.
    const bool noneLeft = state.next == std::numeric_limits<quint64>::max();
    if (state.returned.isEmpty() && noneLeft)
        throw JobError(JobExit::usage,
                       QStringLiteral("The serial counter %1 has reached the largest number it can hold.")
                           .arg(shownName()));
    // The last number is itself handed out: with last 1999, next 1999 passes and next 2000 is
    // refused.
    if (state.returned.isEmpty() && state.last && state.next > *state.last)
        throw JobError(JobExit::usage,
                       QStringLiteral("The serial counter %1 is past its last number, %2: there is no "
                                      "number left to give a board.")
                           .arg(shownName())
                           .arg(*state.last));
    const quint64 number = state.returned.isEmpty() ? state.next : state.returned.first();
    if (!serialFits(number, m_settings.bytes, m_settings.format))
        throw JobError(JobExit::usage, serialMisfitText(QString::number(number), m_settings.bytes, m_settings.format));
    return number;
}

// Reserves nothing, so another process may take the reported number first. Writing the unchanged
// state back shows before any board starts whether the file can be replaced.
quint64 SerialCounter::check()
{
    const LockedCounter counter(m_settings.file);
    const SerialCounterState state = counter.read();
    const quint64 number = nextOf(state);
    counter.write(state);
    return number;
}

// The new state is written before the number is returned, so a failed write throws and hands out
// nothing. With next 1000 and 990 returned, the first call gives 990 and leaves next alone; the
// second gives 1000 and makes next 1001.
quint64 SerialCounter::take()
{
    const LockedCounter counter(m_settings.file);
    SerialCounterState state = counter.read();
    const quint64 number = nextOf(state);
    if (!state.returned.isEmpty())
        state.returned.removeFirst();
    else
        ++state.next;
    // The increment cannot wrap round, as nextOf() has refused the largest value by then.
    counter.write(state);
    return number;
}

// Undoes the latest take() by counting back where it can: with next 1001 and nothing returned,
// 1000 makes next 1000 again. With next 1002, 1000 joins the returned list at its sorted place. A
// number already listed leaves the state as it was, which keeps the list free of the duplicates
// parse() refuses.
void SerialCounter::giveBack(quint64 number)
{
    const LockedCounter counter(m_settings.file);
    SerialCounterState state = counter.read();
    if (state.returned.isEmpty() && state.next == number + 1)
        state.next = number;
    else if (!state.returned.contains(number) && number < state.next)
        state.returned.insert(std::lower_bound(state.returned.begin(), state.returned.end(), number), number);
    counter.write(state);
}

QString SerialCounter::shownName() const
{
    return FileName::shown(m_settings.file);
}

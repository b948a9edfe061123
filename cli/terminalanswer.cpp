/*
 * Waits for one line on standard input in an event loop of its own, and returns nothing when a
 * signal ends the wait first.
 */
#include "cli/terminalanswer.h"

#include "runtime/interruption.h"

#include <QEventLoop>
#include <QSocketNotifier>

#include <cerrno>
#include <unistd.h>

std::optional<QString> readAnswer(const Interruption &interruption)
{
    QByteArray typed;
    bool ended = false;
    QEventLoop loop;
    // The wait runs in the event loop, where a signal is announced.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &loop, [&] {
        char chunk[256];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // Nothing was read, but the input has not ended: keep waiting.
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (got > 0)
            typed.append(chunk, got);
        if (got <= 0 || typed.contains('\n')) {
            ended = true;
            loop.quit();
        }
    });
    QObject::connect(&interruption, &Interruption::caught, &loop, &QEventLoop::quit);
    // A signal caught earlier is not announced again, so the loop would wait on regardless of it.
    if (interruption.signalNumber() == 0)
        loop.exec();
    if (!ended)
        return std::nullopt;
    // "yes\nno" gives "yes"; input that ends without a newline gives what was typed, perhaps an
    // empty text.
    const qsizetype lineEnd = typed.indexOf('\n');
    return QString::fromLocal8Bit(lineEnd < 0 ? typed : typed.first(lineEnd));
}

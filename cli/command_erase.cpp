#include "cli/clisession.h"
#include "cli/command.h"
#include "erase/eraseblocks.h"
#include "erase/markedblocks.h"
#include "link/seriallink.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Ctrl-C during an erase sets AbortRequest, so the pending read gives up and
// the run ends with the block's failure text. The handler only writes one byte
// to a pipe; the event loop that every read waits in does the rest. A second
// Ctrl-C ends the program as usual.
class InterruptAborts
{
public:
    explicit InterruptAborts(SerialLink &link)
    {
        if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(s_pipe[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [&link] {
            char byte;
            while (::read(s_pipe[0], &byte, 1) == 1) {
            }
            link.AbortRequest = true;
        });
        struct sigaction action = {};
        action.sa_handler = onInterrupt;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &m_previous);
    }

    ~InterruptAborts()
    {
        if (!m_notifier)
            return;
        ::sigaction(SIGINT, &m_previous, nullptr);
        m_notifier.reset();
        ::close(s_pipe[0]);
        ::close(s_pipe[1]);
    }

    InterruptAborts(const InterruptAborts &) = delete;
    InterruptAborts &operator=(const InterruptAborts &) = delete;

private:
    static void onInterrupt(int)
    {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    }

    static inline int s_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous = {};
};

// "all" or block numbers, each a block the part has.
QList<int> requestedBlocks(const CliSession &session, const ChipRecord &part)
{
    const int blockCount = eraseBlocksForSize(part.Size);
    const QStringList &arguments = session.arguments();
    if (arguments.isEmpty())
        throw CliError(CliExit::usage, QStringLiteral("erase needs 'all' or block numbers 0 to 4."));
    QList<int> blocks;
    if (arguments == QStringList{QStringLiteral("all")}) {
        for (int block = 0; block < blockCount; ++block)
            blocks.append(block);
        return blocks;
    }
    for (const QString &argument : arguments) {
        bool isNumber = false;
        const int block = argument.toInt(&isNumber);
        if (!isNumber || block < 0 || block >= eraseBlockCount)
            throw CliError(CliExit::usage,
                           QStringLiteral("erase takes 'all' or block numbers 0 to 4, not '%1'.")
                               .arg(argument));
        if (block >= blockCount)
            throw CliError(CliExit::usage, QStringLiteral("%1 has no block %2; its blocks are 0 to %3.")
                                               .arg(part.Number)
                                               .arg(block)
                                               .arg(blockCount - 1));
        if (!blocks.contains(block))
            blocks.append(block);
    }
    return blocks;
}

int runErase(CliSession &session)
{
    const ChipRecord part = session.requirePart();
    requireBlockErase(part);
    MarkedBlocks blocks(requestedBlocks(session, part));

    DeviceContext &device = session.device();
    device.link.AbortRequest = false;
    const InterruptAborts interrupt(device.link);
    return runEraseSequence(device, blocks) == OperationResult::Succeeded ? CliExit::ok
                                                                           : CliExit::failed;
}

const CliCommandRegistration erase({
    QStringLiteral("erase"),
    QStringLiteral("erase all | BLOCK..."),
    QStringLiteral("Erase every block of --part, or the blocks given (0 to 4); Ctrl-C gives up."),
    {},
    runErase,
});

} // namespace

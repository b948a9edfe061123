#include "widgets/windowapplication.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <utility>
#include <unistd.h>

namespace {

// A message of Qt's while the application object is being made, kept with
// its own copies of the context's texts to be given on later.
struct HeldMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

// The state of the one start under way: the application object is made once,
// on the main thread, but Qt's messages may come from any thread.
QMutex startMutex;
QtMessageHandler earlierHandler = nullptr;
QList<HeldMessage> heldMessages;
const NoDisplayText *noDisplayText = nullptr;

bool noDisplayNamed()
{
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Puts the handler there was before back in place, and gives it the held
// messages: straight, since Qt gives a message that comes while a handler
// runs only as bare text.
void giveOnHeldMessages()
{
    qInstallMessageHandler(earlierHandler);
    const QList<HeldMessage> held = std::exchange(heldMessages, {});
    // A text the context did not have stays missing, not empty.
    const auto text = [](const QByteArray &copy) { return copy.isNull() ? nullptr : copy.constData(); };
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(text(message.file), message.line, text(message.function),
                                         text(message.category));
        earlierHandler(message.type, context, message.text);
    }
}

// Why Qt found no display: none is named, or the plugin said that the one
// named did not answer ("could not connect to display :1"); nothing when the
// plugin failed otherwise.
QString whyNoDisplay()
{
    if (noDisplayNamed())
        return QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
    for (const HeldMessage &message : std::as_const(heldMessages)) {
        if (message.category.startsWith("qt.qpa")
            && message.text.contains(QLatin1String("display"), Qt::CaseInsensitive))
            return message.text.trimmed();
    }
    return QString();
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    QMutexLocker lock(&startMutex);
    if (!noDisplayText) { // came from another thread as the start ended
        lock.unlock();
        earlierHandler(type, context, text);
        return;
    }
    const HeldMessage message{type, context.file, context.line, context.function, context.category, text};
    if (type != QtFatalMsg) {
        heldMessages.append(message);
        return;
    }
    // Qt gives up on its platform plugin, and aborts once this handler returns.
    const QString why = whyNoDisplay();
    if (why.isEmpty()) {
        giveOnHeldMessages();
        earlierHandler(type, context, text);
        return; // and Qt ends as it would without this handler
    }
    const QString said = QStringLiteral("%1: No display was found (%2), so %3 cannot open. %4\n")
                             .arg(noDisplayText->program, why, noDisplayText->window, noDisplayText->advice);
    std::fputs(said.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    // Not exit(): the half-made application object must not be torn down.
    ::_exit(1);
}

} // namespace

std::unique_ptr<QApplication> startWindowApplication(int &argc, char **argv, const NoDisplayText &text)
{
    {
        QMutexLocker lock(&startMutex);
        noDisplayText = &text;
        earlierHandler = qInstallMessageHandler(holdMessage);
    }
    auto application = std::make_unique<QApplication>(argc, argv);
    QMutexLocker lock(&startMutex);
    giveOnHeldMessages();
    noDisplayText = nullptr;
    return application;
}

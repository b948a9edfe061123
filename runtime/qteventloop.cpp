/*
 * Sets the environment variable that keeps Qt off GLib's event loop.
 */
#include "runtime/qteventloop.h"

#include <QByteArray>

void useQtEventLoop()
{
    qputenv("QT_NO_GLIB", QByteArrayLiteral("1"));
}

/*
 * Ties the port numbers 1 to 4 to device paths: ensureDefaults seeds the settings store,
 * devicePath reads it back under the same keys, and comNumber turns a port name into the number
 * devicePath takes.
 */
#include "protocol/portmap.h"

#include "files/settingsstore.h"

#include <QRegularExpression>

namespace {

const QString application = QStringLiteral("Kelvra");
const QString section = QStringLiteral("Ports");

QString defaultPath(int number)
{
    static const char *const paths[PortMap::portCount] = {"/dev/ttyS0", "/dev/ttyS1",
                                                          "/dev/ttyUSB0", "/dev/ttyACM0"};
    // There is no range check here, so number must already lie in 1 to portCount.
    return QString::fromLatin1(paths[number - 1]);
}

QString key(int number)
{
    return QStringLiteral("Com%1").arg(number);
}

} // namespace

void PortMap::ensureDefaults(SettingsStore &store)
{
    // A section that exists is left as it is, even with keys missing, so edited paths survive.
    if (store.hasSection(application, section))
        return;
    for (int number = 1; number <= portCount; ++number)
        store.write(application, section, key(number), defaultPath(number));
}

QString PortMap::devicePath(const SettingsStore &store, int number)
{
    const QString stored = store.read(application, section, key(number));
    // An empty entry counts as missing: without a stored Com3 the answer is /dev/ttyUSB0.
    return stored.isEmpty() ? defaultPath(number) : stored;
}

int PortMap::comNumber(const QString &name)
{
    static const QRegularExpression com(QStringLiteral("^com([1-4])$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = com.match(name);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

#include "production/boardname.h"

#include "base/kelvraerror.h"
#include "transport/networkaddress.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The folders and file name of a path, made absolute.
QStringList components(const QString &device)
{
    return QDir::cleanPath(QFileInfo(device).absoluteFilePath())
        .split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The last count components as a name; all of them, from the root, when
// count goes beyond the path.
QString ending(const QStringList &path, qsizetype count)
{
    if (count > path.size())
        return QLatin1Char('/') + path.join(QLatin1Char('/'));
    QString name = path.mid(path.size() - count).join(QLatin1Char('/'));
    bool number = false;
    name.toInt(&number);
    if (count == 1 && number && path.size() > 1)
        name.prepend(path.at(path.size() - 2));
    return name;
}

// A network port goes by its HOST:PORT. A name that is no network port (a
// ComN of the settings may map to one) goes by itself: opening it says why.
QString networkBoardName(const QString &device)
{
    try {
        return NetworkAddress::parse(device).hostAndPort();
    } catch (const KelvraError &) {
        return device;
    }
}

} // namespace

QStringList boardNames(const QStringList &devices)
{
    // A network port has no path: it goes by its HOST:PORT, which a device's
    // name must not be.
    QList<QStringList> paths;
    QStringList networkNames;
    for (const QString &device : devices) {
        const bool network = NetworkAddress::isNetworkName(device);
        paths.append(network ? QStringList() : components(device));
        if (network)
            networkNames.append(networkBoardName(device));
    }
    QStringList names;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (NetworkAddress::isNetworkName(devices.at(i))) {
            names.append(networkBoardName(devices.at(i)));
            continue;
        }
        const QStringList &path = paths.at(i);
        for (qsizetype count = 1;; ++count) {
            const QString name = ending(path, count);
            const bool shared = networkNames.contains(name)
                || std::any_of(paths.begin(), paths.end(), [&](const QStringList &other) {
                       return &other != &path && !other.isEmpty() && ending(other, count) == name;
                   });
            if (!shared || count > path.size()) {
                names.append(name);
                break;
            }
        }
    }
    return names;
}

QString boardFileName(const QString &file, const QString &board)
{
    const qsizetype nameStart = file.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // A dot that begins the name (".hex") hides the file rather than starting an extension.
    const qsizetype insertAt = dot > nameStart ? dot : file.size();
    return file.left(insertAt) + QLatin1Char('-') + QString(board).replace(QLatin1Char('/'), QLatin1Char('-'))
        + file.mid(insertAt);
}

QList<CliBoard> boardsOf(const QStringList &devices, int simulatedBoards)
{
    QList<CliBoard> boards;
    const QStringList names = boardNames(devices);
    for (qsizetype i = 0; i < devices.size(); ++i)
        boards.append({names.at(i), devices.at(i)});
    for (int n = 1; n <= simulatedBoards; ++n)
        boards.append({QStringLiteral("sim%1").arg(n), QString()});
    return boards;
}

#include "production/boardname.h"

#include "platform/networkaddress.h"

#include <QDir>
#include <QFileInfo>

QString boardName(const QString &device)
{
    if (NetworkAddress::isNetworkName(device))
        return NetworkAddress::parse(device).hostAndPort();
    const QFileInfo info(device);
    const QString name = info.fileName();
    bool number = false;
    name.toInt(&number);
    return number ? info.dir().dirName() + name : name;
}

QString boardFileName(const QString &file, const QString &board)
{
    const qsizetype nameStart = file.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // A dot that begins the name (".hex") hides the file rather than starting an extension.
    const qsizetype insertAt = dot > nameStart ? dot : file.size();
    return file.left(insertAt) + QLatin1Char('-') + board + file.mid(insertAt);
}

/*
 * Names the per-user folder of a line's local state and turns station or counter names into file
 * names for it.
 */
#include "production/linestatefolder.h"

#include <QDir>
#include <QUrl>

QString lineStateFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(state).filePath(QStringLiteral("kelvra/line"));
}

QString lineStateName(const QString &name)
{
    // Encoding "/" keeps a name to one path component: "a/b" becomes "a%2Fb".
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

/*
 * Cuts the run of dots ending a text; dots further in stay.
 */
#include "base/progresstexts.h"

#include <QRegularExpression>

QString withoutProgressDots(const QString &text)
{
    static const QRegularExpression trailingDots(QStringLiteral("\\.+$"));
    return QString(text).remove(trailingDots);
}

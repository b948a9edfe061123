/*
 * Cuts the text into runs of control and of other characters, and escapes only the control runs.
 */
#include "station/printabletext.h"

#include "base/devicetext.h"

namespace {

bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control;
}

} // namespace

QString printableText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = at;
        const bool control = isControl(text.at(at));
        // The character at the run's start matches itself, so each run has at least one and the
        // outer loop moves on.
        while (end < text.size() && isControl(text.at(end)) == control)
            ++end;
        const QStringView run = QStringView(text).mid(at, end - at);
        shown += control ? escapedDeviceText(run) : run.toString();
        at = end;
    }
    return shown;
}

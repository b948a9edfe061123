#include "base/oscillator.h"

#include <QRegularExpression>

namespace {

// The leading decimal number of the text, as the box reads it: digits with an
// optional fraction, after optional blanks and sign; 0 when there is none.
double leadingNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral(R"(^\s*([+-]?(\d+\.?\d*|\.\d+)))"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}

} // namespace

OscillatorCheck CalcFosc(const QString &text, int maxFreq)
{
    OscillatorCheck check;
    const double value = leadingNumber(text);
    check.readBack = QString::number(value, 'g', 15);
    if (value < 1 || value > maxFreq) {
        check.error = QStringLiteral("Fosc Frequency is Out of Range. Must be between 1 MHz and ")
            + QString::number(maxFreq) + QStringLiteral(" Mhz.");
        return check;
    }
    check.text = check.readBack;
    check.accepted = true;
    check.fosc = quint8(int(value));
    return check;
}

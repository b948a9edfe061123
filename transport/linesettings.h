#pragma once

#include <QList>
#include <QString>

#include <optional>

// A serial line as "19200,n,8,1" describes it: baud rate, parity (n, e, o),
// data bits (5 to 8), stop bits (1 or 2).
struct LineSettings
{
    int baud = 0;
    char parity = 'n';
    int dataBits = 8;
    int stopBits = 1;

    // The rates every serial port offers by name, slowest first.
    static const QList<int> standardRates;

    // None when the text is not of that form.
    static std::optional<LineSettings> parse(const QString &text);
    // The settings in the form parse() reads.
    QString text() const;

    // The time one character takes on the line: a start bit, the data bits, a
    // parity bit unless the parity is n, and the stop bits. Every wait and
    // figure that depends on the line's pace derives from this.
    double characterSeconds() const;
};

#pragma once

#include <QString>
#include <QtGlobal>

// The oscillator frequency as the oscillator box and the command line take it.
struct OscillatorCheck
{
    QString text;     // what the box shows afterwards ("" when refused)
    QString readBack; // the number as read ("0" without one), shown while a refusal is on screen
    bool accepted = false;
    quint8 fosc = 0;  // whole megahertz, the fraction dropped; valid when accepted
    QString error;    // the message box text when refused
};

// CalcFosc's rules: the leading decimal number of the text (0 without one),
// accepted from 1 to maxFreq MHz, both included.
OscillatorCheck CalcFosc(const QString &text, int maxFreq);

// The value InitDevice works with: the box text (empty means "not set") and fosc.
struct Oscillator
{
    QString text;
    quint8 fosc = 0;
};

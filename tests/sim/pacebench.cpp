// Measures how close the paced simulator comes to the line time of 19200 baud.
// Run by hand: build/tests/pacebench

#include "base/hexformat.h"
#include "tests/support/simulatedpart.h"
#include "transport/linesettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

const double characterTime = LineSettings::parse(ispLineSettings)->characterSeconds();

// Sends `text`, waits for `answerLength` characters, and prints the time
// against the line time of the characters that had to cross the line.
void measure(const char *what, const SimulatorOptions &options, const QString &text, int answerLength,
             int lineCharacters)
{
    SimulatedPart part(options);
    SerialLink &link = part.link;
    link.CommTimeOut = 30;

    QElapsedTimer timer;
    timer.start();
    link.write(text);
    const QString answer = link.ReadPort(answerLength);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double lineTime = lineCharacters * characterTime;
    std::printf("%-40s %s  %8.4f s  line time %8.4f s  ratio %.3f\n", what, options.pace ? "paced  " : "unpaced",
                seconds, lineTime, seconds / lineTime);
    if (answer.size() != answerLength)
        std::printf("  (only %lld of %d characters arrived)\n", qlonglong(answer.size()), answerLength);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString u4096(4096, QLatin1Char('U'));
    const QString display = buildRecord(0x04, 0, {0x00, 0x00, 0x03, 0xFF, 0x00}) + QLatin1Char('\r');
    const int displayAnswer = int(display.size()) + 1 + 64 * 39;
    for (const bool pace : {true, false}) {
        // Each "U" is answered as it arrives: the last answer ends one character after the last "U".
        measure("echo of 4096 characters", {.pace = pace}, u4096, 4096, 4096 + 1);
        // The record goes in while its echo comes out, then 64 lines follow.
        measure("display of 1 KB (64 lines)", {.pace = pace}, display, displayAnswer, displayAnswer + 1);
    }
    return 0;
}

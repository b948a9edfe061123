// Times the save and the load of a whole 64 KB image as an Intel HEX file
// (4097 lines), the way the Save and Load commands run them: a status text
// per dot and the event loop let run after every line read.
// Usage: hexfilebench [rounds]

#include "formats/hexreader.h"
#include "formats/hexwriter.h"
#include "tests/support/recordingfeedback.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    DataBuffer image;
    for (quint8 &byte : image.bytes)
        byte = quint8(QRandomGenerator::global()->bounded(256));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.hex"));

    QList<double> saves;
    QList<double> loads;
    for (int round = 0; round < rounds; ++round) {
        RecordingFeedback feedback;
        QElapsedTimer timer;
        timer.start();
        if (!SaveFile(path, image, {0x0000, 0xFFFF}, feedback))
            qFatal("save failed: %s", qPrintable(feedback.lastStatus()));
        saves.append(timer.nsecsElapsed() / 1e6);

        DataBuffer loaded;
        AddressRange range;
        timer.restart();
        if (!LoadFile(path, loaded, 0xFFFF, feedback, range) || loaded.bytes != image.bytes)
            qFatal("load failed: %s", qPrintable(feedback.lastStatus()));
        loads.append(timer.nsecsElapsed() / 1e6);
    }

    QTextStream out(stdout);
    out << "64 KB image, " << rounds << " rounds, milliseconds (median / worst):\n"
        << "  save " << median(saves) << " / " << *std::max_element(saves.begin(), saves.end())
        << "\n  load " << median(loads) << " / " << *std::max_element(loads.begin(), loads.end())
        << '\n';
    return 0;
}

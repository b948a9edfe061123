#pragma once

#include "catalogue/chiprecord.h"
#include "production/jobexit.h"
#include "production/productionrunner.h"
#include "tests/support/jsonlines.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

// The part every station test programs: 8 KB, with block erase.
inline ChipRecord stationPart()
{
    const QList<ChipRecord> parts = builtInParts();
    return *std::find_if(parts.begin(), parts.end(),
                         [](const ChipRecord &part) { return part.Number == QLatin1String("KX8-A"); });
}

// A program job over 0000h..end of bytes counting up, on the given ports.
inline ProductionJob programJob(const QStringList &ports, int end = 0xFF)
{
    ProductionJob job;
    job.operation = JobOperation::Program;
    job.part = stationPart();
    job.osc = Oscillator{QStringLiteral("11.0592"), 11};
    job.ports = ports;
    auto image = std::make_shared<DataBuffer>();
    for (int address = 0; address <= end; ++address)
        (*image)[address] = quint8(address);
    job.image = image;
    job.imageFile = QStringLiteral("counting.hex");
    job.range = {0, end};
    return job;
}

// What a run reported, board by board, in the order of the reports.
struct StationRun
{
    QList<std::pair<int, BoardReport>> passed;
    QList<std::pair<int, BoardReport>> failed;
};

// Records every result of the runner; the runner's signals arrive queued in
// the test's thread.
class ResultRecorder
{
public:
    explicit ResultRecorder(ProductionRunner &runner) : m_finished(&runner, &ProductionRunner::finished)
    {
        QObject::connect(&runner, &ProductionRunner::boardPassed, &runner,
                         [this](int board, const BoardReport &report) { run.passed.append({board, report}); });
        QObject::connect(&runner, &ProductionRunner::boardFailed, &runner,
                         [this](int board, const BoardReport &report) { run.failed.append({board, report}); });
        QObject::connect(&runner, &ProductionRunner::boardWaiting, &runner,
                         [this](int board, const QString &what) { ++m_waits[{board, what}]; });
    }
    // How often the board's port has begun to wait for a new part.
    int waitsForABoard(int board) const { return waits(board, QStringLiteral("Waiting for a board.")); }
    // How often the board's port has begun to wait for its board to be taken off.
    int waitsForTakeOff(int board) const { return waits(board, QStringLiteral("Take the board off.")); }
    int waits(int board, const QString &what) const { return m_waits.value({board, what}); }
    // Whether the runner finished within the seconds given.
    bool waitForFinished(int seconds = 60)
    {
        return !m_finished.isEmpty() || m_finished.wait(seconds * 1000);
    }
    int results() const { return int(run.passed.size() + run.failed.size()); }

    StationRun run;

private:
    QSignalSpy m_finished;
    QMap<std::pair<int, QString>, int> m_waits;
};

inline void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

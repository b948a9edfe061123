#pragma once

#include "catalogue/partstable.h"
#include "platform/settingsstore.h"
#include "production/jobfile.h"
#include "sim/simulator.h"
#include "station/stationtile.h"
#include "station/stationwindow.h"
#include "tests/image/fixturefile.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

// Simulated KX8-A boards on real ptys, a job file naming them, and the
// station window made from that file as kelvra-station makes it.
class StationFixture
{
public:
    // Sixteen bytes at 0000.
    static QByteArray smallImage() { return ":100000000102030405060708090A0B0C0D0E0F1068\n:00000001FF\n"; }

    // An image of `bytes` bytes from 0000, each its address's low byte (never FFh, so each record is sent).
    static QByteArray imageOf(int bytes)
    {
        QByteArray hex;
        for (int address = 0; address < bytes; address += 16) {
            QByteArray record;
            record.append(char(16)).append(char(address >> 8)).append(char(address & 0xFF)).append(char(0));
            for (int i = 0; i < 16; ++i)
                record.append(char((address + i) % 0xFE));
            int sum = 0;
            for (const char c : record)
                sum += quint8(c);
            record.append(char(-sum & 0xFF));
            hex += ':' + record.toHex().toUpper() + '\n';
        }
        return hex + ":00000001FF\n";
    }

    StationFixture(int boards, bool paced = false)
    {
        if (!folder.isValid())
            qFatal("no temporary folder");
        for (int i = 0; i < boards; ++i) {
            SimulatorOptions options;
            options.flashSize = 8192;
            options.pace = paced;
            sims.push_back(std::make_unique<Simulator>(options));
        }
    }

    QString path(const QString &name) const { return QDir(folder.path()).filePath(name); }

    QStringList ports() const
    {
        QStringList names;
        for (const auto &sim : sims)
            names << sim->portName();
        return names;
    }

    // Writes the job file and the image, and opens the window on them.
    std::unique_ptr<StationWindow> openWindow(const QByteArray &image = smallImage(),
                                              const QByteArray &extraKeys = {},
                                              const QByteArray &name = "Test line")
    {
        writeFixture(path(QStringLiteral("fw.hex")), image);
        writeFixture(path(QStringLiteral("station.ini")),
                     "[job]\nname=" + name + "\nimage=fw.hex\npart=KX8-A\nosc=11.0592\nlog=line.jsonl\nports="
                         + ports().join(QStringLiteral(", ")).toUtf8() + '\n' + extraKeys);
        SettingsStore store(path(QStringLiteral("Kelvra.conf")));
        PartsTable parts;
        (void)parts.LoadParts(store);
        const JobFileReading reading = readJobFile(path(QStringLiteral("station.ini")), parts);
        if (!reading.job)
            qFatal("%s", qPrintable(reading.error));
        StationJob station = stationJob(*reading.job, parts);
        if (!station.job)
            qFatal("%s", qPrintable(station.error));
        auto window = std::make_unique<StationWindow>(reading.job->name, std::move(*station.job));
        window->resize(1280, 800);
        window->show();
        // The keys reach the window's shortcuts once it is the active window.
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qFatal("the station window did not become active");
        return window;
    }

    QTemporaryDir folder;
    std::vector<std::unique_ptr<Simulator>> sims;
};

inline StationTile *tile(const QWidget &window, int board)
{
    return window.findChild<StationTile *>(QStringLiteral("tile%1").arg(board));
}

// The text of a label of the window or of a tile.
inline QString textOf(const QWidget *parent, const char *name)
{
    const auto *label = parent->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("(no %1)").arg(QLatin1String(name));
}

#pragma once

#include "base/silentfeedback.h"
#include "catalogue/partstable.h"
#include "files/settingsstore.h"
#include "formats/hexwriter.h"
#include "production/stationjob.h"
#include "sim/simulator.h"
#include "station/stationtile.h"
#include "station/stationwindow.h"
#include "tests/image/fixturefile.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

// Generous: a loaded machine may take a while; a board that never gets there fails all the same.
inline constexpr int jobTimeout = 60'000;

// Writes an Intel HEX image of `bytes` bytes from 0000, each its address's
// low byte but never FFh, so that every record is sent.
inline void writeCountingImage(const QString &path, int bytes)
{
    DataBuffer buffer;
    for (int address = 0; address < bytes; ++address)
        buffer[address] = quint8(address % 0xFE);
    SilentFeedback feedback;
    if (!SaveFile(path, buffer, {0, bytes - 1}, feedback))
        qFatal("cannot write the image %s", qPrintable(path));
}

// Simulated KX8-A boards on real ptys, a job file naming them, and the
// station window made from that file as kelvra-station makes it.
class StationFixture
{
public:
    // Sixteen bytes at 0000.
    static QByteArray smallImage() { return ":100000000102030405060708090A0B0C0D0E0F1068\n:00000001FF\n"; }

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
        for (std::size_t board = 0; board < sims.size(); ++board) {
            const QString link = byIdLink(int(board));
            names << (QFileInfo(link).isSymLink() ? link : sims[board]->portName());
        }
        return names;
    }

    // The ports go by links named as /dev/serial/by-id names a quad adapter's
    // ports, which differ in their ending only.
    void useByIdLinks()
    {
        QDir(folder.path()).mkdir(QStringLiteral("by-id"));
        for (std::size_t board = 0; board < sims.size(); ++board) {
            if (!QFile::link(sims[board]->portName(), byIdLink(int(board))))
                qFatal("cannot link %s", qPrintable(byIdLink(int(board))));
        }
    }

    QString byIdLink(int board) const
    {
        return path(QStringLiteral("by-id/usb-FTDI_Quad_RS232-HS_FT4ABCDE-if%1-port0").arg(board, 2, 10, QLatin1Char('0')));
    }

    // The job's image, fw.hex: `bytes` bytes from 0000 (see writeCountingImage).
    void useImage(int bytes) { writeCountingImage(path(QStringLiteral("fw.hex")), bytes); }

    // Writes the job file (and the small image, unless useImage chose one),
    // and opens the window on them.
    std::unique_ptr<StationWindow> openWindow(const QByteArray &extraKeys = {}, const QByteArray &name = "Test line")
    {
        if (!QFile::exists(path(QStringLiteral("fw.hex"))))
            writeFixture(path(QStringLiteral("fw.hex")), smallImage());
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
        auto window = std::make_unique<StationWindow>(reading.job->name, std::move(*station.job), station.notices,
                                                      station.choices);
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

inline QPushButton *startStop(const QWidget &window)
{
    return window.findChild<QPushButton *>(QStringLiteral("cmdStartStop"));
}

inline QString logText(const QWidget &window)
{
    return window.findChild<QPlainTextEdit *>(QStringLiteral("txtLog"))->toPlainText();
}

// Does `answer` with the next modal dialog of this type once it is open.
template <typename Dialog, typename Answer>
void answerNextModal(Answer answer)
{
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->deleteLater();
        answer(dialog);
    });
    poll->start();
}

// Clicks `button` of the next message box with the mouse, once it is open;
// what it asked is kept in `text`.
inline void answerNextBox(QMessageBox::StandardButton button, QString *text)
{
    answerNextModal<QMessageBox>([button, text](QMessageBox *box) {
        *text = box->text();
        QTest::mouseClick(box->button(button), Qt::LeftButton);
    });
}

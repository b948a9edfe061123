// The station window on the screen it opens on, from 1920 x 1080 (at scale
// factor 1 and 2) down to 1280 x 720: 1 to 16 tiles fit, with every word
// whole in large type, the foot on the screen, the port names elided to
// the ending that tells them apart, and screen readers get a name for every
// tile.

#include "station/elidedlabel.h"
#include "station/stationtile.h"
#include "station/stationwindow.h"

#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

namespace {

// A job on boards that are never started: the layout needs no part. Of a
// batch, in a lot: the head has the most to show.
ProductionJob jobOn(int boards)
{
    ProductionJob job;
    job.count = 500;
    job.lot = QStringLiteral("L-2417-B");
    job.operatorName = QStringLiteral("Ana Ruiz");
    job.imageFile = QStringLiteral("/nowhere/fw.hex");
    job.part.Number = QStringLiteral("KX8-A");
    job.osc.text = QStringLiteral("11.0592");
    for (int i = 0; i < boards; ++i)
        job.ports << QStringLiteral("/dev/serial/by-id/usb-FTDI_Quad_RS232-HS-if%1-port0").arg(i, 2, 10, QLatin1Char('0'));
    return job;
}

// Whether `widget` lies wholly inside the window.
bool onWindow(const QWidget &window, const QWidget *widget)
{
    return window.rect().contains(QRect(widget->mapTo(&window, QPoint()), widget->size()));
}

int tile0Type(const QWidget &window)
{
    return window.findChild<QLabel *>(QStringLiteral("lblState"))->font().pixelSize();
}

} // namespace

class TestStationLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fitsTheScreen_data()
    {
        QTest::addColumn<int>("boards");
        QTest::addColumn<int>("columns");
        for (const auto &[boards, columns] : {std::pair{1, 1}, {2, 2}, {4, 2}, {6, 3}, {8, 4}, {12, 4}, {16, 4}})
            QTest::addRow("%d boards", boards) << boards << columns;
    }

    void fitsTheScreen()
    {
        QFETCH(int, boards);
        QFETCH(int, columns);
        QScreen *screen = QGuiApplication::primaryScreen();
        const QSize available = screen->availableSize();
        // A large screen has capitals of at least 40 logical pixels (a
        // centimetre on a 24" screen), a small one of 28.
        const int smallestWord = available.height() >= 1080 ? 40 : 28;

        StationWindow window(QStringLiteral("Controller board rev C"), jobOn(boards));
        window.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(window.minimumSizeHint().width() <= available.width()
                     && window.minimumSizeHint().height() <= available.height(),
                 qPrintable(QStringLiteral("needs %1 x %2").arg(window.minimumSizeHint().width())
                                .arg(window.minimumSizeHint().height())));
        window.resize(available);
        QTest::qWait(50);

        // The foot is on the screen.
        for (const QWidget *foot : {static_cast<QWidget *>(window.findChild<QPushButton *>(QStringLiteral("cmdStartStop"))),
                                    static_cast<QWidget *>(window.findChild<QPlainTextEdit *>(QStringLiteral("txtLog"))),
                                    static_cast<QWidget *>(window.findChild<QLabel *>(QStringLiteral("lblPassed"))),
                                    static_cast<QWidget *>(window.findChild<QLabel *>(QStringLiteral("lblSerialsSpent")))})
            QVERIFY2(onWindow(window, foot), qPrintable(foot->objectName()));

        QSet<QString> shownNames;
        for (int board = 0; board < boards; ++board) {
            auto *tile = window.findChild<StationTile *>(QStringLiteral("tile%1").arg(board));
            QVERIFY(tile);
            const QString name = QStringLiteral("usb-FTDI_Quad_RS232-HS-if%1-port0").arg(board, 2, 10, QLatin1Char('0'));
            QCOMPARE(tile->accessibleName(), name + QStringLiteral(": STOPPED"));
            QVERIFY(!tile->accessibleDescription().isEmpty());
            // Every word a tile shows, and its icon, fit the tile in full height.
            auto *word = tile->findChild<QLabel *>(QStringLiteral("lblState"));
            const QFontMetrics metrics(word->font());
            for (const BoardState state : allBoardStates)
                QVERIFY2(metrics.horizontalAdvance(boardStateWord(state)) <= word->width(),
                         qPrintable(QStringLiteral("%1 pixels for %2").arg(word->width()).arg(boardStateWord(state))));
            QVERIFY(word->height() >= metrics.height());
            QVERIFY2(word->font().pixelSize() >= smallestWord, qPrintable(QString::number(word->font().pixelSize())));
            QVERIFY(tile->findChild<QWidget *>(QStringLiteral("icon"))->height() >= smallestWord);
            QVERIFY(tile->height() >= tile->minimumSizeHint().height());
            QVERIFY(onWindow(window, tile));
            // The tile's own counts, in full.
            auto *counts = tile->findChild<QLabel *>(QStringLiteral("lblCounts"));
            QVERIFY(counts->isVisible());
            QVERIFY2(QFontMetrics(counts->font()).horizontalAdvance(counts->text()) <= counts->contentsRect().width(),
                     qPrintable(QStringLiteral("%1 pixels for the counts").arg(counts->width())));
            // The port's name: whole, or elided in its middle, keeping the ending that differs.
            auto *port = tile->findChild<ElidedLabel *>(QStringLiteral("lblPort"));
            QVERIFY(port);
            const QString shown = port->shownText();
            QVERIFY2(shown == name || (shown.contains(QStringLiteral("…")) && shown.endsWith(name.right(8))),
                     qPrintable(shown));
            shownNames.insert(shown);
            QVERIFY(QFontMetrics(port->font()).horizontalAdvance(shown) <= port->contentsRect().width());
            // In rows of `columns`.
            auto *first = window.findChild<StationTile *>(QStringLiteral("tile%1").arg(board % columns));
            QCOMPARE(tile->x(), first->x());
        }
        // Every tile's name tells its port from the others.
        QCOMPARE(shownNames.size(), boards);
        // Drawn at the screen's own pixel density: sharp at scale factor 2.
        QCOMPARE(window.grab().devicePixelRatio(), screen->devicePixelRatio());
        // Still on the screen once the tiles show a result with a reason of
        // two lines, its Run again and what to do next, or a working board's
        // step and bar: the type is chosen while the tiles are stopped. The
        // widest word stays whole beside Run again.
        {
            BoardReport failed;
            failed.number = 7;
            failed.reason = QStringLiteral("Failed at: 0001h   Buffer=01h   FLASH=00h");
            int shown = 0;
            for (StationTile *tile : window.findChildren<StationTile *>()) {
                if (shown++ % 2) {
                    tile->showWorking(7, QStringLiteral("Programming Flash"), 50);
                    continue;
                }
                failed.noAnswer = shown % 4 == 1;
                tile->showFailed(failed);
                tile->showWaiting(QStringLiteral("Take the board off."));
            }
            QTest::qWait(50);
            window.layout()->activate();
            QVERIFY2(window.minimumSizeHint().height() <= available.height(),
                     qPrintable(QStringLiteral("needs %1 with results").arg(window.minimumSizeHint().height())));
            for (StationTile *tile : window.findChildren<StationTile *>()) {
                const auto *word = tile->findChild<QLabel *>(QStringLiteral("lblState"));
                QVERIFY2(QFontMetrics(word->font()).horizontalAdvance(word->text()) <= word->width(),
                         qPrintable(QStringLiteral("%1 pixels for %2").arg(word->width()).arg(word->text())));
            }
        }
        // The tiles' type is the largest that fits: a screen twice as high does not get the same.
        if (available.height() >= 1080 && boards <= 8)
            QVERIFY(tile0Type(window) > 48);
    }
};

QTEST_MAIN(TestStationLayout)
#include "tst_stationlayout.moc"

// The station window on a 1920 x 1080 screen, at scale factor 1 and 2: 1 to
// 16 tiles fit, with their words whole in large type, and screen readers get
// a name for every tile.

#include "station/stationtile.h"
#include "station/stationwindow.h"

#include <QLabel>
#include <QScreen>
#include <QtTest>

namespace {

// A job on boards that are never started: the layout needs no part.
ProductionJob jobOn(int boards)
{
    ProductionJob job;
    job.imageFile = QStringLiteral("/nowhere/fw.hex");
    job.part.Number = QStringLiteral("KX8-A");
    job.osc.text = QStringLiteral("11.0592");
    for (int i = 0; i < boards; ++i)
        job.ports << QStringLiteral("/dev/serial/by-id/usb-FTDI_Quad_RS232-HS-if0%1-port0").arg(i);
    return job;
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
        // The screen these tests run on: 1920 x 1080 logical pixels, also at scale factor 2.
        QCOMPARE(screen->size(), QSize(1920, 1080));

        StationWindow window(QStringLiteral("Controller board rev C"), jobOn(boards));
        window.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(window.minimumSizeHint().width() <= 1920 && window.minimumSizeHint().height() <= 1080,
                 qPrintable(QStringLiteral("needs %1 x %2").arg(window.minimumSizeHint().width())
                                .arg(window.minimumSizeHint().height())));
        window.resize(screen->availableSize());
        QTest::qWait(50);

        for (int board = 0; board < boards; ++board) {
            auto *tile = window.findChild<StationTile *>(QStringLiteral("tile%1").arg(board));
            QVERIFY(tile);
            QCOMPARE(tile->accessibleName(), QStringLiteral("usb-FTDI_Quad_RS232-HS-if0%1-port0: STOPPED").arg(board));
            QVERIFY(!tile->accessibleDescription().isEmpty());
            // The widest word a tile shows, and its icon, fit the tile in full height.
            auto *word = tile->findChild<QLabel *>(QStringLiteral("lblState"));
            const QFontMetrics metrics(word->font());
            QVERIFY2(metrics.horizontalAdvance(QStringLiteral("STOPPED")) <= word->width(),
                     qPrintable(QStringLiteral("%1 pixels for the word").arg(word->width())));
            QVERIFY(word->height() >= metrics.height());
            // Readable from 2 m: capitals of at least 40 logical pixels (a centimetre on a 24" screen).
            QVERIFY(word->font().pixelSize() >= 40);
            QVERIFY(tile->height() >= tile->minimumSizeHint().height());
            const QRect onWindow(tile->mapTo(&window, QPoint()), tile->size());
            QVERIFY(window.rect().contains(onWindow));
            // In rows of `columns`.
            auto *first = window.findChild<StationTile *>(QStringLiteral("tile%1").arg(board % columns));
            QCOMPARE(tile->x(), first->x());
        }
        // Drawn at the screen's own pixel density: sharp at scale factor 2.
        QCOMPARE(window.grab().devicePixelRatio(), screen->devicePixelRatio());
    }
};

QTEST_MAIN(TestStationLayout)
#include "tst_stationlayout.moc"

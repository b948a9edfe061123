// Where the windows open: centred in the screen's available area, and never
// with the title bar or the left edge off the screen, also when a large font
// setting makes the fixed-size main window larger than the screen.
#include "frmprogfixture.h"

#include "widgets/windowgeometry.h"

#include <QScreen>

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void centredPosition_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("fits: centred as always") << QRect(0, 0, 1280, 1024) << QSize(781, 513)
                                                 << QPoint(250, 256);
        QTest::newRow("a panel on top") << QRect(0, 32, 1280, 992) << QSize(781, 513) << QPoint(250, 272);
        QTest::newRow("wider than the screen") << QRect(0, 0, 1280, 1024) << QSize(1367, 880)
                                               << QPoint(0, 72);
        QTest::newRow("taller than the area") << QRect(64, 32, 800, 568) << QSize(781, 600)
                                              << QPoint(74, 32);
    }

    void centredPosition()
    {
        QFETCH(QRect, area);
        QFETCH(QSize, outer);
        QFETCH(QPoint, expected);
        QCOMPARE(::centredPosition(area, outer), expected);
    }

    // QT_FONT_DPI=168, as set in main: the offscreen screen of 800 pixels is
    // 457 wide at that scale, the main window 781.
    void aMainWindowLargerThanTheScreenStaysReachable()
    {
        FrmProgFixture f;
        const QRect area = f.window->screen()->availableGeometry();
        QVERIFY2(f.window->frameGeometry().width() > area.width(),
                 "the window should be wider than the screen at this font setting");
        QCOMPARE(f.window->frameGeometry().topLeft(), area.topLeft());
    }
};

int main(int argc, char *argv[])
{
    qputenv("QT_FONT_DPI", "168");
    QApplication app(argc, argv);
    TestWindowPlacement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowplacement.moc"

/*
 * Checks the erase window's block map, captions, layout, clicks, Escape handling and blinking
 * without a part attached. Fixture joins a window to a serial port that stays closed, and the
 * tests reach its child widgets by object name. Qt Test runs a test once for each row that its
 * _data partner adds. Tests that click either show the window and wait for it to be exposed, or
 * run it modally and drive it from a timer.
 */
#include "erasewindowprobe.h"

#include "mainwindow/erasewindow.h"
#include "protocol/seriallink.h"
#include "tests/support/recordingfeedback.h"
#include "transport/serialport.h"
#include "widgets/shape.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QScreen>
#include <QTimer>
#include <QtTest>

namespace {

// The size also makes the name: 32768 / 1024 gives "KX32-T", which captionsAndTitles() expects as
// the title of frmBlocks.
ChipRecord partOfSize(int size)
{
    return ChipRecord{QStringLiteral("KX%1-T").arg(size / 1024), QString(), QStringLiteral("F1"),
                      size, false, true, true, 40};
}

// A window on a port that is never opened: the block map needs no part.
struct Fixture
{
    explicit Fixture(int size = 65536) : window(partOfSize(size), context) {}

    // The order of these members matters, since C++ initialises them as declared: link needs port,
    // context needs link and feedback, and window needs context. Destruction runs backwards, so
    // the window goes first.
    SerialPort port;
    SerialLink link{port};
    RecordingFeedback feedback;
    DeviceContext context{link, feedback, {QStringLiteral("20"), 20}};
    EraseWindow window;
};

// The colours painted inside a block's border.
QSet<QRgb> paintedInside(Shape *shape)
{
    const QImage image = shape->grab().toImage();
    QSet<QRgb> colours;
    // Skips two pixels on each side to keep the border's colour out of the set. A grab of 46 by 27
    // pixels is read at x 2 to 43 and y 2 to 24.
    for (int y = 2; y < image.height() - 2; ++y) {
        for (int x = 2; x < image.width() - 2; ++x)
            colours.insert(image.pixel(x, y));
    }
    return colours;
}

// Lists the marks in ascending block order, whatever order they were clicked in, so tests can
// compare against a fixed list.
QList<int> markedBlocks(const EraseWindow &window)
{
    QList<int> marked;
    for (int k = 0; k < eraseBlockCount; ++k) {
        if (window.isMarked(k))
            marked.append(k);
    }
    return marked;
}

} // namespace

// Holds no state of its own: each test builds a new window and link, so marks and abort requests
// can't leak from one test into the next.
class TestEraseWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blocksShownForThePartSize_data();
    void blocksShownForThePartSize();
    void layout_data();
    void layout();
    void captionsAndTitles();
    void clickingACaptionTogglesItsBlock();
    void selectAllMarksHiddenBlocksToo();
    void escapeSetsTheAbortFlagAndKeepsTheWindowOpen();
    void openingClearsAPendingAbort();
    void blinkInvertsTheRedOfTheErasingBlock();
};

void TestEraseWindow::blocksShownForThePartSize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("shown");
    QTest::newRow("8K") << 8192 << 1;
    QTest::newRow("16K") << 16384 << 2;
    // Blocks end at 8K, 16K and 32K, so a 32K part shows three; a 64K part adds two more.
    QTest::newRow("32K") << 32768 << 3;
    QTest::newRow("64K") << 65536 << 5;
    QTest::newRow("unknown size") << 4096 << 0;
}

void TestEraseWindow::blocksShownForThePartSize()
{
    QFETCH(int, size);
    QFETCH(int, shown);
    Fixture f(size);
    for (int k = 0; k < eraseBlockCount; ++k) {
        for (const char *array : {"shpK", "lblKS", "lblK", "shpKS"}) {
            const QString name = QLatin1String(array) + QString::number(k);
            auto *element = f.window.findChild<QWidget *>(name);
            QVERIFY2(element, qPrintable(name));
            // isHidden() is used because the window is never shown here, so isVisible() would be
            // false for every element. With 32768, blocks 0 to 2 must not be hidden and blocks 3
            // and 4 must be.
            QVERIFY2(element->isHidden() == (k >= shown), qPrintable(name));
        }
    }
}

void TestEraseWindow::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // Pixels at 12 twips each, inside the window or inside frmBlocks.
    QTest::newRow("frmBlocks") << "frmBlocks" << QRect(40, 50, 126, 256);
    QTest::newRow("cmdErase") << "cmdErase" << QRect(190, 170, 96, 31);
    QTest::newRow("cmdClose") << "cmdClose" << QRect(190, 270, 96, 31);
    QTest::newRow("legend") << "Shape1" << QRect(25, 315, 31, 22);
    QTest::newRow("block 0") << "shpK0" << QRect(25, 30, 46, 27);
    QTest::newRow("block 3 caption") << "lblKS3" << QRect(25, 135, 46, 51);
    QTest::newRow("block 4 end") << "lblK4" << QRect(75, 225, 36, 16);
    QTest::newRow("block 2 shadow") << "shpKS2" << QRect(30, 75, 42, 60);
}

void TestEraseWindow::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    Fixture f;
    QCOMPARE(f.window.size(), QSize(318, 349));
    auto *widget = f.window.findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
}

void TestEraseWindow::captionsAndTitles()
{
    Fixture f(32768);
    QCOMPARE(f.window.objectName(), QStringLiteral("frmErase"));
    QCOMPARE(f.window.windowTitle(), QStringLiteral("Block Erase Selection"));
    QCOMPARE(f.window.findChild<QGroupBox *>("frmBlocks")->title(), QStringLiteral("KX32-T"));
    const QPoint offCentre = f.window.frameGeometry().center() - f.window.screen()->geometry().center();
    // The small tolerance allows for centre points being rounded to whole pixels.
    QVERIFY2(offCentre.manhattanLength() <= 2, "the window opens centred on the screen");
    // Block k runs from inside[k] to ends[k]; block 1, for example, from 8K to 16K.
    const QStringList inside{"0", "8K", "16K"};
    const QStringList ends{"8K", "16K", "32K"};
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(caption(f.window, k)->text(), inside[k]);
        QCOMPARE(f.window.findChild<QLabel *>(QStringLiteral("lblK%1").arg(k))->text(), ends[k]);
    }
    QCOMPARE(f.window.findChild<QPushButton *>("cmdErase")->palette().color(QPalette::Button),
             QColor(0xC0, 0xC0, 0xC0));
    // The legend shows what a marked block looks like.
    const Shape *legend = f.window.findChild<Shape *>("Shape1");
    QCOMPARE(legend->fillStyle(), Qt::DiagCrossPattern);
    QCOMPARE(legend->backColor(), blue);
}

void TestEraseWindow::clickingACaptionTogglesItsBlock()
{
    Fixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));

    QTest::mouseClick(caption(f.window, 1), Qt::LeftButton);
    QCOMPARE(markedBlocks(f.window), QList<int>{1});
    QCOMPARE(block(f.window, 1)->fillStyle(), Qt::DiagCrossPattern);
    // The sets must match exactly: black pattern lines on blue and nothing between, so blended
    // edge pixels would fail too.
    QCOMPARE(paintedInside(block(f.window, 1)), (QSet<QRgb>{blue.rgb(), QColor(Qt::black).rgb()}));
    QTest::mouseClick(caption(f.window, 3), Qt::LeftButton);
    QCOMPARE(markedBlocks(f.window), (QList<int>{1, 3}));

    QTest::mouseClick(caption(f.window, 1), Qt::LeftButton);
    QCOMPARE(markedBlocks(f.window), QList<int>{3});
    QCOMPARE(block(f.window, 1)->fillStyle(), Qt::NoBrush);
    QCOMPARE(block(f.window, 1)->backColor(), blue);
    QCOMPARE(paintedInside(block(f.window, 1)), QSet<QRgb>{blue.rgb()});
}

void TestEraseWindow::selectAllMarksHiddenBlocksToo()
{
    Fixture f(8192);
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));

    QTest::mouseClick(f.window.findChild<QPushButton *>("cmdSelAll"), Qt::LeftButton);
    // An 8K part shows only block 0, yet all five blocks become marked.
    QCOMPARE(markedBlocks(f.window), (QList<int>{0, 1, 2, 3, 4}));
    QTest::mouseClick(f.window.findChild<QPushButton *>("cmdDesAll"), Qt::LeftButton);
    QCOMPARE(markedBlocks(f.window), QList<int>{});
}

void TestEraseWindow::escapeSetsTheAbortFlagAndKeepsTheWindowOpen()
{
    Fixture f;
    bool openAfterEscape = false;
    // Queued before exec(), which blocks, so it fires inside the modal loop. The click on cmdClose
    // ends that loop; without it the test would hang.
    QTimer::singleShot(0, &f.window, [&] {
        // Pressed on a button, as the user would after a click; it reaches the window.
        QTest::keyClick(f.window.findChild<QPushButton *>("cmdSelAll"), Qt::Key_Escape);
        // Noted here because the window is hidden again by the time exec() returns.
        openAfterEscape = f.window.isVisible();
        QTest::mouseClick(f.window.findChild<QPushButton *>("cmdClose"), Qt::LeftButton);
    });
    f.window.exec();

    QVERIFY(openAfterEscape);
    QVERIFY(f.link.AbortRequest);
    QVERIFY(!f.window.isVisible());
}

void TestEraseWindow::openingClearsAPendingAbort()
{
    // Built by hand because Fixture creates its window at once, while here the abort request must
    // be raised before the window exists. Constructing the window is enough to clear it.
    SerialPort port;
    SerialLink link(port);
    RecordingFeedback feedback;
    DeviceContext context{link, feedback, {}};
    link.AbortRequest = true;
    EraseWindow window(partOfSize(8192), context);
    QVERIFY(!link.AbortRequest);
}

void TestEraseWindow::blinkInvertsTheRedOfTheErasingBlock()
{
    Fixture f;
    f.window.startBlinking(2);
    // Blue is (0, 0, 255); turning its red from 0 to 255 gives magenta, and inverting it again
    // gives blue. The macro keeps events running while it polls, so the blink can advance.
    QTRY_COMPARE_WITH_TIMEOUT(block(f.window, 2)->backColor(), magenta, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(block(f.window, 2)->backColor(), blue, 1000);
    f.window.stopBlinking();
    QCOMPARE(block(f.window, 0)->backColor(), blue);

    f.window.showErased(2);
    QCOMPARE(block(f.window, 2)->backColor(), QColor(255, 255, 0));
}

// Supplies a main() with the QApplication that widgets need. The .moc include follows because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestEraseWindow)
#include "tst_erasewindow.moc"

/*
 * Checks the About box from outside, by finding its child widgets by object name and sending them
 * real mouse and key events. Tests that open it with exec queue their clicks beforehand with a
 * zero timer, because exec does not return until the box closes. The blink tests pass in a
 * ScaledClock, which makes seconds of blinking pass in a fraction of the time, and watch the box
 * through timers that fire while the click is still being handled.
 */
#include "about/aboutbox.h"
#include "about/delay.h"
#include "tests/support/scaledclock.h"

#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QtTest>

namespace {

// Counts how often a widget is shown.
class ShowCounter : public QObject
{
public:
    // Counting starts here, so showings before the counter was made are left out.
    explicit ShowCounter(QWidget *widget) { widget->installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        // Returning false lets the event go on to the widget, so counting does not change what it
        // does.
        return false;
    }
};

// Clicks at a point of the box on whatever a real mouse would hit there.
void clickAt(QWidget &box, QPoint where)
{
    // childAt passes over hidden children and returns null where there is none, in which case the
    // box itself gets the click. The point is then converted from box coordinates to those of the
    // target.
    QWidget *hit = box.childAt(where);
    QWidget *target = hit ? hit : &box;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&box, where));
}

QColor background(const QWidget &widget)
{
    return widget.palette().color(QPalette::Window);
}

} // namespace

// Qt Test runs the private slots in order of declaration; clicks runs once per row of clicks_data.
class TestAboutBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsTheVersionAndTheFixedTexts();
    void picturesHaveTheirSizes();
    void clicks_data();
    void clicks();
    void staysLoadedAcrossOpenings();
    void escapeLeavesItOpen();
    void bannerBlinksTenTimesAndEndsBlue();
    void aClickDuringABlinkNestsASecondSequence();
    void delayWaitsOnTheGivenClock();
};

void TestAboutBox::showsTheVersionAndTheFixedTexts()
{
    AboutBox box(QStringLiteral("Ver 2.10"));
    QCOMPARE(box.objectName(), QStringLiteral("frmAbout"));
    QCOMPARE(box.windowTitle(), QStringLiteral("About Kelvra"));
    QCOMPARE(box.size(), QSize(273, 351));
    QCOMPARE(box.findChild<QLabel *>("lblVer")->text(), QStringLiteral("Ver 2.10"));
    QCOMPARE(box.findChild<QLabel *>("Label4")->text(),
             QStringLiteral("This Software is Provided \"AS-IS\" without Support or Warranty."));
    QCOMPARE(box.findChild<QLabel *>("Label2")->text(), QStringLiteral("Developed for Vantrel by:"));
    QCOMPARE(background(box), QColor(0, 0, 255));
    // The box has not been shown yet, so isVisible would be false for any child. isHidden tells
    // whether this label was hidden by itself.
    QVERIFY(box.findChild<QLabel *>("lblFlash")->isHidden());
    // Halving odd sizes can shift a centre by a pixel in each direction, hence the tolerance of 2.
    const QPoint offCentre = box.frameGeometry().center() - box.screen()->geometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 2, "the box opens centred on the screen");
    for (QWidget *child : box.findChildren<QWidget *>())
        QVERIFY2(child->focusPolicy() == Qt::NoFocus, qPrintable(child->objectName()));
}

void TestAboutBox::picturesHaveTheirSizes()
{
    AboutBox box(QStringLiteral("Ver 2.10"));
    const auto *image1 = box.findChild<QLabel *>("Image1");
    // The picture is larger than its label, 130 by 170 against 69 by 85, while the banner below is
    // shown at its own size.
    QCOMPARE(image1->pixmap().size(), QSize(130, 170));
    QCOMPARE(image1->geometry(), QRect(15, 15, 69, 85));
    const auto *banner = box.findChild<QLabel *>("imgLets");
    QCOMPARE(banner->pixmap().size(), QSize(152, 36));
    QCOMPARE(banner->geometry(), QRect(60, 310, 152, 36));
}

void TestAboutBox::clicks_data()
{
    QTest::addColumn<QPoint>("where");
    QTest::addColumn<bool>("closes");
    // Points in pixels inside the box.
    QTest::newRow("plain background") << QPoint(250, 20) << true;
    QTest::newRow("panel") << QPoint(12, 300) << true;
    QTest::newRow("line") << QPoint(40, 116) << true;
    QTest::newRow("title label") << QPoint(120, 40) << false;
    QTest::newRow("maker label") << QPoint(130, 165) << false;
    // Image1 covers x 15 to 83 and y 15 to 99, so this point lies well inside it.
    QTest::newRow("picture") << QPoint(40, 50) << false;
}

void TestAboutBox::clicks()
{
    QFETCH(QPoint, where);
    QFETCH(bool, closes);
    AboutBox box(QStringLiteral("Ver 2.10"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    clickAt(box, where);
    QCOMPARE(box.isVisible(), !closes);
}

void TestAboutBox::staysLoadedAcrossOpenings()
{
    AboutBox box(QStringLiteral("Ver 2.10"));
    // Queued before exec, this runs inside its event loop. The click is what ends exec, and
    // without it the test would hang.
    QTimer::singleShot(0, &box, [&box] { clickAt(box, QPoint(250, 20)); });
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QVERIFY(!box.isVisible());
    QTimer::singleShot(0, &box, [&box] {
        QVERIFY(box.isVisible());
        clickAt(box, QPoint(250, 20));
    });
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QCOMPARE(box.findChild<QLabel *>("lblVer")->text(), QStringLiteral("Ver 2.10"));
}

void TestAboutBox::escapeLeavesItOpen()
{
    AboutBox box(QStringLiteral("Ver 2.10"));
    bool openAfterEscape = false;
    QTimer::singleShot(0, &box, [&] {
        // Had Escape closed the box, exec would return Rejected. The click afterwards lets the
        // modal loop end.
        QTest::keyClick(&box, Qt::Key_Escape);
        openAfterEscape = box.isVisible();
        clickAt(box, QPoint(250, 20));
    });
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QVERIFY(openAfterEscape);
}

void TestAboutBox::bannerBlinksTenTimesAndEndsBlue()
{
    // Ten blinks of two quarter-second waits are 5 s on this clock, about 0.1 s of real time.
    ScaledClock fast(50);
    AboutBox box(QStringLiteral("Ver 2.10"), nullptr, fast);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto *flash = box.findChild<QLabel *>("lblFlash");
    ShowCounter counter(flash);
    int yellowSeen = 0;
    QTimer sampler;
    // Sampling works because the blink sequence lets events run during its waits. A failed QVERIFY
    // leaves just this lambda, but the test is still marked as failed.
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (background(box) == QColor(255, 255, 0)) {
            ++yellowSeen;
            QVERIFY(flash->isHidden());
        }
    });
    sampler.start(1);

    QTest::mouseClick(box.findChild<QLabel *>("imgLets"), Qt::LeftButton);

    // The click does not return until the sequence is over, so the totals are final here.
    QCOMPARE(counter.shows, 10);
    QVERIFY(yellowSeen > 0);
    QVERIFY(flash->isHidden());
    QCOMPARE(background(box), QColor(0, 0, 255));
    QVERIFY(box.isVisible());
}

void TestAboutBox::aClickDuringABlinkNestsASecondSequence()
{
    ScaledClock fast(50);
    AboutBox box(QStringLiteral("Ver 2.10"), nullptr, fast);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto *flash = box.findChild<QLabel *>("lblFlash");
    auto *banner = box.findChild<QLabel *>("imgLets");
    // 20 ms of real time is about 1 s on the clock, early in the 5 s sequence, so this click lands
    // inside one of the first waits.
    QTimer::singleShot(20, banner, [banner] { QTest::mouseClick(banner, Qt::LeftButton); });
    const double start = fast.seconds();

    QTest::mouseClick(banner, Qt::LeftButton);

    // The second sequence's 20 quarter-second waits ran inside one wait of the
    // first, and the first still made its other 19.
    QVERIFY(fast.seconds() - start >= 39 * 0.25);
    QVERIFY(flash->isHidden());
    QCOMPARE(background(box), QColor(0, 0, 255));
}

void TestAboutBox::delayWaitsOnTheGivenClock()
{
    ScaledClock fast(100);
    const double start = fast.seconds();
    bool ranEvents = false;
    // A timer can fire only if Delay lets events run; a plain sleep would leave the flag false.
    QTimer::singleShot(0, [&ranEvents] { ranEvents = true; });
    Delay(2.0, fast);
    QVERIFY(fast.seconds() - start >= 2.0);
    QVERIFY(ranEvents);
}

// Creates a full QApplication, which widgets need.
QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"

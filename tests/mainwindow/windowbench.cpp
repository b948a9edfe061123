// How quickly the main window answers while it reads a 64 KB part from the
// paced simulator (19200 baud, one character at a time): every 250 ms it
// measures how long a queued event waits, how long a repaint of the status
// line takes to arrive, and how long a click on "&About" takes to show the box.
// Usage: windowbench [seconds]   (default: the whole read)

#include "files/settingsstore.h"
#include "mainwindow/frmprog.h"
#include "sim/simulator.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

namespace {

// Waits in the event loop until ready() or the limit; the milliseconds it took.
double waitFor(const std::function<bool()> &ready, int limitMs = 2000)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested first, so one already met costs next to nothing. Reaching the limit
    // is not reported: the sample then simply shows about 2000 ms.
    while (!ready() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return clock.nsecsElapsed() / 1e6;
}

// Notes that a paint event has reached the widget it is installed on. The flag is never cleared
// here; whoever measures resets it first.
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        // Passes the event on, so that the widget still paints itself.
        return QObject::eventFilter(watched, event);
    }
};

struct Figures
{
    QList<double> values;
    void add(double ms) { values.append(ms); }
    QString summary()
    {
        // The median and the maximum below both need at least one value.
        if (values.isEmpty())
            return QStringLiteral("no samples");
        // Sorts the samples in place, so their order in time is lost after the first summary.
        std::sort(values.begin(), values.end());
        // With an even count the upper of the two middle values is taken: of 4 samples, the one at
        // index 2.
        return QStringLiteral("median %1 ms, max %2 ms over %3 samples")
            .arg(values[values.size() / 2], 0, 'f', 2)
            .arg(values.last(), 0, 'f', 2)
            .arg(values.size());
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // A missing argument and one that is no number both give 0, which means no time limit.
    const double seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 0;

    SimulatorOptions options;
    options.pace = true;
    Simulator simulator(options);
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("Kelvra.conf")));
    // Port 1 leads to the simulator, so the window reads from it as from a real port.
    FrmProg window(settings, {{1, simulator.portName()}});
    window.show();

    auto *parts = window.findChild<QComboBox *>(QStringLiteral("cmbChips"));
    // The signal is emitted by hand, because Qt sends activated only for a choice made by the
    // user.
    Q_EMIT parts->activated(parts->findText(QStringLiteral("KX64-A")));
    auto *ports = window.findChild<QComboBox *>(QStringLiteral("cmbCommPort"));
    Q_EMIT ports->activated(0);
    auto *freq = window.findChild<QLineEdit *>(QStringLiteral("txtFreq"));
    freq->setFocus();
    QTest::keyClicks(freq, QStringLiteral("11.0592"));
    QTest::keyClick(freq, Qt::Key_Return);
    auto *status = window.findChild<QLineEdit *>(QStringLiteral("txtStatus"));
    auto *about = window.findChild<QWidget *>(QStringLiteral("cmdAbout"));

    Figures queued, repaint, aboutShown;
    PaintWatch paints;
    status->installEventFilter(&paints);
    QElapsedTimer run;
    bool sampling = false;
    QTimer sampler;
    sampler.setInterval(250);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        // The waits below run the event loop, in which this timer can fire again; without the
        // guard the measurements would nest and time each other.
        if (sampling)
            return;
        sampling = true;
        bool fired = false;
        QElapsedTimer posted;
        posted.start();
        QTimer::singleShot(0, [&] { fired = true; });
        waitFor([&] { return fired; });
        // Taken from the clock started before the event was queued, so the whole delay counts.
        queued.add(posted.nsecsElapsed() / 1e6);

        // Cleared before the update is requested, or an earlier paint would end the wait at once.
        paints.painted = false;
        status->update();
        repaint.add(waitFor([&] { return paints.painted; }));

        QElapsedTimer clicked;
        clicked.start();
        // Has to return while the box is open, since the box is hidden only further down.
        QTest::mouseClick(about, Qt::LeftButton);
        waitFor([] {
            QWidget *box = QApplication::activeModalWidget();
            return box && box->isVisible();
        });
        aboutShown.add(clicked.nsecsElapsed() / 1e6);
        if (QWidget *box = QApplication::activeModalWidget())
            box->hide();
        // Closing the window cuts the read short: with an argument of 5, at the first sample after
        // 5000 ms.
        if (seconds > 0 && run.elapsed() > seconds * 1000)
            window.close();
        sampling = false;
    });

    QTimer::singleShot(0, [&] {
        run.start();
        // Started before the click, which returns only when the read is over; the samples are
        // taken in between.
        sampler.start();
        QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("cmdRead")), Qt::LeftButton);
        sampler.stop();
        QTextStream out(stdout);
        out << "read of 0000-FFFF: " << status->text() << " after "
            << QString::number(run.elapsed() / 1000.0, 'f', 1) << " s\n"
            << "queued event waited: " << queued.summary() << '\n'
            << "status line repainted: " << repaint.summary() << '\n'
            << "About box shown after a click: " << aboutShown.summary() << '\n';
        QApplication::quit();
    });
    return app.exec();
}

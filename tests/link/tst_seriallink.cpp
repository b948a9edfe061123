#include "link/seriallink.h"
#include "platform/kelvraerror.h"
#include "platform/serialport.h"
#include "tests/link/rawpty.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <memory>

// ReadPort and ClearBuffer against a pty that the test answers by hand.
class TestSerialLink : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PtyLink> fixture;
    RawPty *pty = nullptr;
    SerialPort *port = nullptr;
    SerialLink *link = nullptr;

    // Lets the port pick up what the test has written to the pty.
    void settle()
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 50)
            systemClock().waitForEvents(0.01);
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<PtyLink>();
        pty = &fixture->pty;
        port = &fixture->port;
        link = &fixture->link;
    }
    void cleanup() { fixture.reset(); }

    void countedReadLeavesTheRestQueued()
    {
        pty->send("ABCDE");
        settle();
        QCOMPARE(link->ReadPort(3), QStringLiteral("ABC"));
        QCOMPARE(port->bytesWaiting(), 2);
        QCOMPARE(link->ReadPort(2), QStringLiteral("DE"));
    }

    void readOfZeroTakesAllThatIsWaiting()
    {
        QTimer::singleShot(100, [this] { pty->send("xyz"); });
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(link->ReadPort(0), QStringLiteral("xyz"));
        QVERIFY2(timer.elapsed() < 500, "ReadPort(0) must return as soon as data waits");
    }

    void timeoutKeepsWhatArrived()
    {
        pty->send("1");
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(link->ReadPort(2), QString());
        const qint64 waited = timer.elapsed();
        // The start instant is taken to the whole second: 0.5 s to 1.5 s.
        QVERIFY2(waited >= 450 && waited <= 1600, qPrintable(QString::number(waited)));
        QCOMPARE(link->ReadPort(1), QStringLiteral("1"));
    }

    void answerHeldUpByAModalBoxIsStillTaken()
    {
        // A box opened during the wait runs its own event loop for longer than
        // the time-out while the answer arrives.
        QTimer::singleShot(0, [this] {
            pty->send("U");
            QEventLoop modal;
            QTimer::singleShot(1700, &modal, &QEventLoop::quit);
            modal.exec();
        });
        QCOMPARE(link->ReadPort(1), QStringLiteral("U"));
    }

    void abortEndsThePendingReadOnce()
    {
        link->CommTimeOut = 60;
        QTimer::singleShot(50, [this] { link->AbortRequest = true; });
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(link->ReadPort(1), QString());
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(!link->AbortRequest);

        // An abort set while no read is pending ends the next read at its first turn.
        link->AbortRequest = true;
        pty->send("U");
        settle();
        QCOMPARE(link->ReadPort(1), QString());
        QCOMPARE(link->ReadPort(1), QStringLiteral("U"));
    }

    void clearBufferEmptiesTheReceiveSide()
    {
        link->ClearBuffer(); // nothing waiting: returns at once
        pty->send("stale echo\r\n");
        settle();
        link->ClearBuffer();
        QCOMPARE(port->bytesWaiting(), 0);
    }

    void writeReachesThePart()
    {
        link->write(QStringLiteral(":0100000304F8"));
        QCOMPARE(pty->received(), QByteArray(":0100000304F8"));
    }

    void hangUpDuringAReadIsReportedNotSpun()
    {
        link->CommTimeOut = 30;
        QTimer::singleShot(50, [this] { pty->hangUp(); });
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(KelvraError, link->ReadPort(1));
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(!port->isOpen());
    }
};

QTEST_GUILESS_MAIN(TestSerialLink)
#include "tst_seriallink.moc"

#include "base/kelvraerror.h"
#include "protocol/seriallink.h"
#include "tests/link/rawpty.h"
#include "transport/serialport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <memory>
#include <thread>

// ReadPort and ClearBuffer against a pty that the test answers by hand.
class TestSerialLink : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PtyLink> line;

    // Lets the port pick up what the test has written to the pty.
    void settle()
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 50)
            systemClock().waitForEvents(0.01);
    }

private Q_SLOTS:
    void init() { line = std::make_unique<PtyLink>(); }
    void cleanup() { line.reset(); }

    void countedReadLeavesTheRestQueued()
    {
        line->pty.send("ABCDE");
        settle();
        QCOMPARE(line->link.ReadPort(3), QStringLiteral("ABC"));
        QCOMPARE(line->port.bytesWaiting(), 2);
        QCOMPARE(line->link.ReadPort(2), QStringLiteral("DE"));
    }

    void readOfZeroTakesAllThatIsWaiting()
    {
        QTimer::singleShot(100, [this] { line->pty.send("xyz"); });
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(line->link.ReadPort(0), QStringLiteral("xyz"));
        QVERIFY2(timer.elapsed() < 500, "ReadPort(0) must return as soon as data waits");
    }

    void timeoutKeepsWhatArrived()
    {
        line->pty.send("1");
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(line->link.ReadPort(2), QString());
        const qint64 waited = timer.elapsed();
        // The start instant is taken to the whole second: 0.5 s to 1.5 s.
        QVERIFY2(waited >= 450 && waited <= 1600, qPrintable(QString::number(waited)));
        QCOMPARE(line->link.ReadPort(1), QStringLiteral("1"));
    }

    void answerHeldUpByAModalBoxIsStillTaken()
    {
        // A box opened during the wait runs its own event loop for longer than
        // the time-out while the answer arrives.
        QTimer::singleShot(0, [this] {
            line->pty.send("U");
            QEventLoop modal;
            QTimer::singleShot(1700, &modal, &QEventLoop::quit);
            modal.exec();
        });
        QCOMPARE(line->link.ReadPort(1), QStringLiteral("U"));
    }

    void abortEndsThePendingReadAndEveryLaterOne()
    {
        line->link.CommTimeOut = 60;
        QTimer::singleShot(50, [this] { line->link.AbortRequest = true; });
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(line->link.ReadPort(1), QString());
        QVERIFY(timer.elapsed() < 5000);

        // The answer that arrives next is not taken either: an abort that a
        // read with an ignored answer met must still end the operation.
        line->pty.send("U");
        settle();
        QCOMPARE(line->link.ReadPort(1), QString());
        QVERIFY(line->link.AbortRequest);
        line->link.AbortRequest = false; // as the end of the operation does
        QCOMPARE(line->link.ReadPort(1), QStringLiteral("U"));
    }

    void talkingLineIsLetGoQuiet()
    {
        // A part that goes on talking for 300 ms, a character every 10 ms.
        QTimer talker;
        int sent = 0;
        QObject::connect(&talker, &QTimer::timeout, [&] {
            if (sent++ < 30)
                line->pty.send("F");
        });
        talker.start(10);
        QElapsedTimer timer;
        timer.start();
        line->link.letLineGoQuiet();
        QVERIFY2(timer.elapsed() >= 300, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(line->port.bytesWaiting(), 30); // what came stays queued

        // One that never rests is let go after the time-out.
        sent = -1'000'000;
        timer.restart();
        line->link.letLineGoQuiet();
        QVERIFY2(timer.elapsed() >= 950 && timer.elapsed() < 1500,
                 qPrintable(QString::number(timer.elapsed())));
    }

    // A wait for many characters rests through their line time instead of
    // waking for each; these prove the rest loses nothing and hides nothing.
    void answerThatTricklesInIsTakenWholeAndPromptly()
    {
        const QByteArray answer = ":10000000000102030405060708090A0B0C0D0E0F78\r";
        std::thread part([&] {
            for (const char character : answer) {
                line->pty.send(QByteArray(1, character));
                std::this_thread::sleep_for(std::chrono::microseconds(520));
            }
        });
        QElapsedTimer timer;
        timer.start();
        const QString taken = line->link.ReadPort(int(answer.size()));
        const qint64 waited = timer.elapsed();
        part.join();
        QCOMPARE(taken, QString::fromLatin1(answer));
        QVERIFY2(waited < 500, qPrintable(QString::number(waited)));
    }

    void abortDuringARestEndsTheRead()
    {
        line->link.CommTimeOut = 60;
        QTimer::singleShot(5, [this] { line->link.AbortRequest = true; });
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(line->link.ReadPort(43), QString());
        QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
    }

    void hangUpDuringARestIsReported()
    {
        line->link.CommTimeOut = 30;
        QTimer::singleShot(5, [this] { line->pty.hangUp(); });
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(KelvraError, line->link.ReadPort(43));
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!line->port.isOpen());
    }

    void clearBufferEmptiesTheReceiveSide()
    {
        line->link.ClearBuffer(); // nothing waiting: returns at once
        line->pty.send("stale echo\r\n");
        settle();
        line->link.ClearBuffer();
        QCOMPARE(line->port.bytesWaiting(), 0);
    }

    void writeReachesThePart()
    {
        line->link.write(QStringLiteral(":0100000304F8"));
        QCOMPARE(line->pty.received(), QByteArray(":0100000304F8"));
    }

    void hangUpDuringAReadIsReportedNotSpun()
    {
        line->link.CommTimeOut = 30;
        QTimer::singleShot(50, [this] { line->pty.hangUp(); });
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(KelvraError, line->link.ReadPort(1));
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(!line->port.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestSerialLink)
#include "tst_seriallink.moc"

#include "base/kelvraerror.h"
#include "operations/deviceoperation.h"
#include "protocol/hexio.h"
#include "tests/support/simulatedpart.h"

#include <QTest>

// The frame every device operation runs in: whatever the work does, the
// commands come back, the time-out returns to 1 and the receive side is empty.
class TestDeviceOperation : public QObject
{
    Q_OBJECT

private:
    SimulatedPart part;

private Q_SLOTS:
    void everyWayOut_data()
    {
        QTest::addColumn<QString>("oscillator");
        QTest::addColumn<QString>("workDoes");
        QTest::addColumn<int>("errorText");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("lastStatus");

        QTest::newRow("success") << "12" << "succeed" << int(ErrorText::Prefixed)
                                 << int(OperationResult::Succeeded) << "done";
        // The work reports "failed" itself and returns false. Finding that text still last shows
        // that the frame adds no status of its own after a plain failure.
        QTest::newRow("failure") << "12" << "fail" << int(ErrorText::Prefixed)
                                 << int(OperationResult::Failed) << "failed";
        QTest::newRow("run-time error, prefixed")
            << "12" << "throw" << int(ErrorText::Prefixed) << int(OperationResult::Failed)
            << "ERROR:Overflow";
        // Same throw as the row before. Only the ErrorText argument differs, and it decides
        // whether "ERROR:" is put in front of the message.
        QTest::newRow("run-time error, bare") << "12" << "throw" << int(ErrorText::Bare)
                                              << int(OperationResult::Failed) << "Overflow";
        // Only the oscillator text is empty; the whole number passed along with it is still 12.
        // The text alone is enough to refuse, and the work is then never called.
        QTest::newRow("no oscillator: no work") << "" << "succeed" << int(ErrorText::Prefixed)
                                                << int(OperationResult::InitFailed)
                                                << "ERROR: Osc is Not Set!";
    }
    void everyWayOut()
    {
        QFETCH(QString, oscillator);
        QFETCH(QString, workDoes);
        QFETCH(int, errorText);
        QFETCH(int, result);
        QFETCH(QString, lastStatus);

        SerialLink link(part.port);
        RecordingFeedback feedback;
        DeviceContext context{link, feedback, Oscillator{oscillator, 12}};
        QString statusWhenWorkStarted;
        const OperationResult outcome =
            runDeviceOperation(context, ErrorText(errorText), [&] {
                // Taken before the work reports anything, so it holds what initialisation said
                // last. It stays a null string if the work never runs.
                statusWhenWorkStarted = feedback.lastStatus();
                link.CommTimeOut = 120;
                link.write(QStringLiteral("U")); // an answer left unread
                // Gives the answer up to 100 short waits to arrive. Without them the work could
                // end before anything is waiting, and the later check for an empty receive side
                // would prove little.
                for (int turn = 0; turn < 100 && part.port.bytesWaiting() == 0; ++turn)
                    systemClock().waitForEvents(0.01);
                if (workDoes == QLatin1String("throw"))
                    throw KelvraError(QStringLiteral("Overflow"));
                feedback.status(workDoes == QLatin1String("fail") ? QStringLiteral("failed")
                                                                  : QStringLiteral("done"));
                return workDoes != QLatin1String("fail");
            });

        QCOMPARE(int(outcome), result);
        QCOMPARE(statusWhenWorkStarted,
                 result == int(OperationResult::InitFailed) ? QString() : QStringLiteral("Init OK"));
        QCOMPARE(feedback.lastStatus(), lastStatus);
        // Exactly one switch off and one switch on, in that order, also when initialisation fails
        // or the work throws.
        QCOMPARE(feedback.commandStates, (QList<bool>{false, true}));
        QCOMPARE(link.CommTimeOut, 1);
        QCOMPARE(part.port.bytesWaiting(), 0);
    }

    void interruptionInAnIgnoredReadStillEndsTheOperation()
    {
        // Esc or Ctrl-C comes while the line end after a status character is
        // awaited, a read whose answer counts for nothing.
        SerialLink link(part.port);
        RecordingFeedback feedback;
        DeviceContext context{link, feedback, Oscillator{QStringLiteral("12"), 12}};
        QStringList answers;
        const OperationResult outcome = runDeviceOperation(context, ErrorText::Prefixed, [&] {
            // Past InitDevice: the first status character of the work.
            link.setTrace([&](const QString &direction, const QString &text) {
                // The trace sees the "." as it is received, so the request is raised after the
                // status was read but before the line end is.
                if (direction == QLatin1String("<") && text == QLatin1String("."))
                    link.AbortRequest = true;
            });
            for (int id = 0; id < 3; ++id) {
                QString rr = QStringLiteral("R");
                // The first exchange already has its status and still returns "OK". The second
                // finds the abort pending and reports a missing echo, so the third record is never
                // attempted.
                answers.append(HEXIO(link, 0x05, 0x00, id, -1, rr));
                if (answers.last() != QLatin1String("OK"))
                    return false;
            }
            return true;
        });

        QCOMPARE(outcome, OperationResult::Failed);
        QCOMPARE(answers, (QStringList{"OK", "Comm Timeout. No Echo from Part."}));
        QVERIFY(!link.AbortRequest); // the next operation starts afresh
    }
};

QTEST_GUILESS_MAIN(TestDeviceOperation)
#include "tst_deviceoperation.moc"

#include "base/databuffer.h"
#include "operations/programflash.h"
#include "operations/verifyflash.h"
#include "tests/sim/simline.h"

#include <QTest>

namespace {

// What the host reads of an answer to "U" that the part sent at a rate it mistimed.
const QString mistimed = QString(QChar(0xF8));

} // namespace

// The simulated part takes the rate the host set on the pty: it paces at it
// and times the "U" at it, as the boot loader measures the rate.
class TestSimRate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersUAtTheRatesItTimes_data()
    {
        QTest::addColumn<bool>("pace");
        QTest::addColumn<int>("maxBaud");
        QTest::addColumn<bool>("lockOnce");
        QTest::addColumn<QList<int>>("rates"); // one "U" at each, in turn
        QTest::addColumn<QStringList>("answers");

        const QString u = QStringLiteral("U");
        QTest::newRow("every rate within reach") << false << 115200 << false << QList<int>{19200, 57600, 115200, 1200}
                                                 << QStringList{u, u, u, u};
        // Without the lock, a mistimed "U" does no lasting harm: the next one is timed anew and
        // succeeds at 19200.
        QTest::newRow("beyond reach, then within") << false << 19200 << false << QList<int>{57600, 19200}
                                                   << QStringList{mistimed, u};
        QTest::newRow("paced, beyond reach, then within") << true << 57600 << false << QList<int>{115200, 57600}
                                                          << QStringList{mistimed, u};
        // The second "U" succeeds because the rate is unchanged; the third fails although 19200 is
        // within reach, since the part stays at 57600.
        QTest::newRow("locked onto the first rate") << false << 115200 << true << QList<int>{57600, 57600, 19200}
                                                    << QStringList{u, u, mistimed};
        // The lock also holds a rate that was beyond reach, so going down to 19200 does not bring
        // the part back.
        QTest::newRow("locked onto a mistimed rate") << true << 19200 << true << QList<int>{57600, 19200, 19200}
                                                     << QStringList{mistimed, mistimed, mistimed};
    }
    void answersUAtTheRatesItTimes()
    {
        QFETCH(bool, pace);
        QFETCH(int, maxBaud);
        QFETCH(bool, lockOnce);
        QFETCH(QList<int>, rates);
        QFETCH(QStringList, answers);
        // One part serves all the rates of a row, because a lock taken at the first "U" has to
        // last into the later ones.
        SimLine line(SimulatorOptions{.pace = pace, .maxBaud = maxBaud, .lockOnce = lockOnce});
        QStringList heard;
        for (const int baud : rates) {
            // The rate is changed before each "U" is sent, so the part times that character at the
            // new rate.
            line.port.applyLineSettings(ispLineSettingsAt(baud));
            heard << line.exchange(QStringLiteral("U"), 1);
        }
        QCOMPARE(heard, answers);
    }

    void programsAndVerifiesAtPaceAt57600()
    {
        SimulatedPart part(SimulatorOptions{.flashSize = 8192, .pace = true});
        part.port.applyLineSettings(ispLineSettingsAt(57600));
        DataBuffer image;
        // The term address * 7 alone repeats every 256 bytes, as 7 * 256 is a multiple of 256.
        // Adding address / 256 sets the pages apart: address 0 holds 00h and address 256 holds
        // 01h, so data written to the wrong page is noticed.
        for (int address = 0; address < 2048; ++address)
            image[address] = quint8(address * 7 + address / 256);
        const AddressRange range{0, 2047};
        QCOMPARE(programFlash(part.context, image, range), OperationResult::Succeeded);
        QCOMPARE(verifyFlash(part.context, image, range), OperationResult::Succeeded);
        // The simulator's memory is compared directly as well, so the check does not rest on the
        // verify command alone. The range ends at 2047 inclusive, which makes 2048 bytes.
        QCOMPARE(part.simulator.flash().left(2048),
                 QByteArray(reinterpret_cast<const char *>(image.bytes.data()), 2048));
    }
};

QTEST_GUILESS_MAIN(TestSimRate)
#include "tst_simrate.moc"

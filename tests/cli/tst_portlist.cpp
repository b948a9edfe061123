// kelvra-cli ports: the listing of a fixed set of ports, the stable names
// found for a device, and the command on a real pty.
#include "tests/support/cliprocess.h"
#include "transport/serialportlist.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The slots share no state: each one builds its own entries, folder or simulated port, so they can
// run alone or in any order.
class TestPortList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The entries are filled in by hand, so the expected text does not depend on the ports of the
    // machine running the test.
    void listingShowsWhatIsKnown()
    {
        SerialPortEntry adapter;
        adapter.device = QStringLiteral("/dev/ttyUSB0");
        adapter.byId = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
        adapter.vendorId = 0x0403;
        adapter.productId = 0x6001;
        adapter.serialNumber = QStringLiteral("A50285BI");
        adapter.description = QStringLiteral("FT232R USB UART (FTDI)");

        // With byId, serialNumber and description left unset, the listing has no line for them.
        // The ids are printed as four hex digits with leading zeros kept: 0x0043 gives "0043".
        SerialPortEntry board;
        board.device = QStringLiteral("/dev/ttyACM0");
        board.vendorId = 0x2341;
        board.productId = 0x0043;
        board.condition.state = PortCondition::State::InUse;
        board.condition.holder = PortHolder{812, QStringLiteral("ModemManager")};

        SerialPortEntry onBoard;
        onBoard.device = QStringLiteral("/dev/ttyS0");
        onBoard.condition.state = PortCondition::State::PermissionDenied;
        onBoard.condition.group = QStringLiteral("dialout");

        // The whole text is compared, so label padding, line order and the single blank line
        // between entries (none after the last) all count.
        QCOMPARE(portListing({adapter, board, onBoard}),
                 QStringLiteral("/dev/ttyUSB0\n"
                                "  by-id:       /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n"
                                "  USB ID:      0403:6001\n"
                                "  serial:      A50285BI\n"
                                "  description: FT232R USB UART (FTDI)\n"
                                "  may open:    yes\n"
                                "\n"
                                "/dev/ttyACM0\n"
                                "  USB ID:      2341:0043\n"
                                "  may open:    no, in use by process 812 (ModemManager)\n"
                                "\n"
                                "/dev/ttyS0\n"
                                "  may open:    no, only the group dialout may\n"));
    }

    void stableNameIsTheLinkToTheNode()
    {
        // Plain empty files play the device nodes and this folder plays the by-id directory, so no
        // adapter is needed.
        QTemporaryDir byId;
        const QString node = byId.filePath(QStringLiteral("ttyUSB0"));
        const QString other = byId.filePath(QStringLiteral("ttyUSB1"));
        // Opening for writing creates the file; the temporary QFile closes it again at once.
        for (const QString &path : {node, other})
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        const QString link = byId.filePath(QStringLiteral("usb-Kelvra-if00-port0"));
        QVERIFY(QFile::link(other, byId.filePath(QStringLiteral("usb-Other-if00-port0"))));
        QVERIFY(QFile::link(node, link));

        QCOMPARE(byIdName(node, byId.path()), link);
        // A path that is itself the stable link comes back unchanged.
        QCOMPARE(byIdName(link, byId.path()), link);
        // Nothing links to ttyUSB2, so the result must be empty even though the folder holds links
        // to other nodes.
        QCOMPARE(byIdName(byId.filePath(QStringLiteral("ttyUSB2")), byId.path()), QString());
    }

    void onePortGivenThroughPort()
    {
        const BuiltSim sim({});
        const CliRun open = runCli({QStringLiteral("ports"), QStringLiteral("--port"), sim.port()});
        QCOMPARE(open.exitCode, 0);
        QCOMPARE(open.out, sim.port() + QStringLiteral("\n  may open:    yes\n"));

        const QString missing = QStringLiteral("/dev/kelvra-no-such-port");
        const CliRun gone = runCli({QStringLiteral("ports"), QStringLiteral("--port"), missing});
        // A missing port is still listed on stdout; the failure shows in the exit code and on
        // stderr.
        QCOMPARE(gone.exitCode, 1);
        QCOMPARE(gone.out, missing + QStringLiteral("\n  may open:    no, it does not exist\n"));
        QVERIFY2(gone.err.contains(missing + QStringLiteral(" does not exist")), qPrintable(gone.err));
    }
};

QTEST_GUILESS_MAIN(TestPortList)
#include "tst_portlist.moc"

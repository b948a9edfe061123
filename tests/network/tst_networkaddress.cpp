// The network port names: the forms taken, the names refused with what is
// wrong in them (a control character in a name shown as a path shows it), and
// a link-local address reached through the interface its zone names.
#include "base/kelvraerror.h"
#include "tests/support/cliprocess.h"
#include "transport/networkaddress.h"

#include <QNetworkInterface>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

namespace {

// Returns the message with which the parser refuses a name, or an empty string when it accepts it.
// An accepted name therefore fails the search for a reason in refusesWithTheReason.
QString refusal(const QString &name)
{
    try {
        NetworkAddress::parse(name);
    } catch (const KelvraError &error) {
        return error.message();
    }
    return {};
}

// A link-local IPv6 address of this machine, with the zone of its interface.
std::optional<QHostAddress> linkLocalAddress()
{
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        // An interface that is down may still list addresses, but nothing could connect through
        // it.
        if (!(interface.flags() & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            QHostAddress address = entry.ip();
            if (address.protocol() == QAbstractSocket::IPv6Protocol && address.isLinkLocal()) {
                // Names the zone explicitly, because the same link-local range exists on every
                // interface. The address then prints as, say, fe80::1%eth0, which is the form the
                // test puts into the port name.
                address.setScopeId(interface.name());
                return address;
            }
        }
    }
    // Not an error: the caller skips its test on such a machine.
    return std::nullopt;
}

} // namespace

// Tests the parser directly for the forms and the refusals, and runs kelvra-cli where a zone has
// to be resolved to a real interface. The temporary directory is used for the settings of those
// runs.
class TestNetworkAddress : public QObject
{
    Q_OBJECT

    QTemporaryDir config;

    // Runs "kelvra-cli ports --port" with the given name, which tries the connection and reports
    // the result.
    CliRun ports(const QString &url) const
    {
        return runCli({QStringLiteral("ports"), QStringLiteral("--port"), url}, isolatedEnvironment(config.path()));
    }

private Q_SLOTS:
    void readsTheForms_data()
    {
        QTest::addColumn<QString>("name");
        // True for rfc2217 and false for tcp: only the first can pass line settings on to the
        // other end.
        QTest::addColumn<bool>("setsLine");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        // Differs from host and port joined by a colon only for IPv6, where the brackets come
        // back: fd00::12 and 65535 give [fd00::12]:65535.
        QTest::addColumn<QString>("hostAndPort");
        QTest::newRow("name") << "tcp://bench-pi:2000" << false << "bench-pi" << 2000 << "bench-pi:2000";
        // The scheme is taken in any case, while the dot at the end of the host name is kept.
        QTest::newRow("scheme in capitals") << "RFC2217://bench-pi.lab.:3000" << true << "bench-pi.lab." << 3000
                                            << "bench-pi.lab.:3000";
        QTest::newRow("IPv4") << "rfc2217://10.0.5.2:3000" << true << "10.0.5.2" << 3000 << "10.0.5.2:3000";
        QTest::newRow("IPv6") << "tcp://[fd00::12]:65535" << false << "fd00::12" << 65535 << "[fd00::12]:65535";
        QTest::newRow("IPv6 with a zone") << "rfc2217://[fe80::1%eth0]:3000" << true << "fe80::1%eth0" << 3000
                                          << "[fe80::1%eth0]:3000";
        // Together with the 65535 above, this covers both ends of the port range.
        QTest::newRow("zone as a number") << "tcp://[fe80::1%2]:1" << false << "fe80::1%2" << 1 << "[fe80::1%2]:1";
        // %25 is the URL form of a percent sign, so the zone is br-lan and the address is shown
        // with a plain %.
        QTest::newRow("zone encoded as in a URL") << "tcp://[fe80::1%25br-lan]:2000" << false << "fe80::1%br-lan"
                                                  << 2000 << "[fe80::1%br-lan]:2000";
    }
    void readsTheForms()
    {
        QFETCH(QString, name);
        QFETCH(bool, setsLine);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, hostAndPort);
        const NetworkAddress address = NetworkAddress::parse(name);
        QCOMPARE(address.setsLineSettings(), setsLine);
        QCOMPARE(address.host, host);
        // The cast gives both sides the type of the data column, which QCOMPARE requires.
        QCOMPARE(int(address.port), port);
        QCOMPARE(address.hostAndPort(), hostAndPort);
    }

    // The refusals kelvra-cli gives are in tst_ser2net; these are the forms
    // that QUrl reads differently from a user, and the control characters.
    void refusesWithTheReason_data()
    {
        QTest::addColumn<QString>("name");
        // A part of the message is enough; rows that care about the quoted name give more of it.
        QTest::addColumn<QString>("reason");
        QTest::newRow("no closing bracket") << "tcp://[fd00::12:2000" << "the IPv6 address has no closing bracket";
        QTest::newRow("IPvFuture") << "tcp://[v1.x]:2000" << "'v1.x' in brackets is no IPv6 address";
        // What follows the bracket is neither a colon nor the end, so the 2000 after it is not
        // taken as the port.
        QTest::newRow("text after the brackets") << "tcp://[::1]x:2000" << "it has no port number";
        QTest::newRow("empty user") << "tcp://@board1:2000" << "takes no user or password";
        QTest::newRow("underscore") << "tcp://board_1:2000" << "'board_1' is no host name or address";
        QTest::newRow("empty query") << "tcp://board1:2000?" << "nothing may follow the port number";
        // Number parsing in Qt would accept the plus sign, so the row makes sure that it is
        // refused.
        QTest::newRow("port with a sign") << "tcp://board1:+2000" << "1 to 65535, not '+2000'";
        // Printed raw, ESC [2J would clear the user's terminal. The message has to show it as the
        // visible characters \x1B instead.
        QTest::newRow("ESC in the host") << "tcp://bo\x1B[2Jard:2000"
                                         << "'tcp://bo\\x1B[2Jard:2000' is no network port: 'bo\\x1B[2Jard' is no "
                                            "host name or address";
        QTest::newRow("line end in the port") << "rfc2217://board1:20\n00"
                                              << "'rfc2217://board1:20\\n00' is no network port: the port number "
                                                 "must be 1 to 65535, not '20\\n00'";
        QTest::newRow("ESC in brackets") << "tcp://[::1\x1B]:2000" << "'::1\\x1B' in brackets is no IPv6 address";
        QTest::newRow("ESC in the zone") << "tcp://[fe80::1%eth0\x1B]:2000"
                                         << "'eth0\\x1B' after the % is no network interface";
        // The two bytes are the UTF-8 form of one control character, U+009B, and the message shows
        // them one by one.
        QTest::newRow("C1 control after the port") << QString::fromUtf8("tcp://board1:2000/\xC2\x9B")
                                                   << "'tcp://board1:2000/\\xC2\\x9B' is no network port";
        QTest::newRow("ESC in the scheme") << "tel\x1Bnet://board1:2000" << "'tel\\x1Bnet://board1:2000'";
    }
    void refusesWithTheReason()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString message = refusal(name);
        QVERIFY2(message.contains(reason), qPrintable(message));
        // Looks at the whole message, since the expected reason may match while a raw control
        // character stands elsewhere in it. A line end counts as one too.
        QVERIFY2(std::none_of(message.begin(), message.end(),
                              [](QChar c) { return c.category() == QChar::Other_Control; }),
                 qPrintable(message));
    }

    // Without its zone's interface a link-local address cannot be connected
    // to at all ("invalid argument").
    void linkLocalAddressConnectsThroughItsZone()
    {
        const std::optional<QHostAddress> address = linkLocalAddress();
        if (!address)
            QSKIP("this machine has no interface with a link-local IPv6 address");
        QTcpServer server;
        // No port is given, so the system picks a free one, which serverPort tells afterwards.
        // Listening is enough: the system completes the connection without the test accepting it.
        QVERIFY2(server.listen(*address), qPrintable(server.errorString()));
        const QString url = QStringLiteral("tcp://[%1]:%2").arg(address->toString()).arg(server.serverPort());
        const CliRun run = ports(url);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("connects:    yes")), qPrintable(run.out));
    }

    void zoneWithoutItsInterfaceFailsByName()
    {
        // The name is well formed, so the parser takes it and the failure comes on connecting,
        // with exit code 1 and the interface named.
        const CliRun run = ports(QStringLiteral("rfc2217://[fe80::1%kelvra-none0]:3000"));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("Cannot connect to [fe80::1%kelvra-none0]:3000: this machine has "
                                                 "no network interface kelvra-none0.")),
                 qPrintable(run.err));
    }
};

// Needs no display, as nothing here makes a window.
QTEST_GUILESS_MAIN(TestNetworkAddress)
#include "tst_networkaddress.moc"

/*
 * Tells network port names from device paths, splits them into kind, host and port, and builds the
 * text again from these. parse() goes from the scheme over forbidden characters and the host to
 * the port number; a failing step ends in refuse(), which throws, so later steps rely on the
 * earlier ones. The host is checked only by its form and is not looked up.
 */
#include "platform/networkaddress.h"

#include "platform/kelvraerror.h"

#include <QHostAddress>
#include <QRegularExpression>

const QString networkAddressForms = QStringLiteral(
    "A network port is tcp://HOST:PORT (a raw byte stream; the server sets the line) or "
    "rfc2217://HOST:PORT (telnet with COM port control), HOST a name, an IPv4 address or an IPv6 "
    "address in brackets ([::1]), PORT 1 to 65535.");

namespace {

// Both schemes must be in lower case, because parse() compares them with the lower-cased scheme of
// the name.
const QString rawScheme = QStringLiteral("tcp");
const QString comPortControlScheme = QStringLiteral("rfc2217");

[[noreturn]] void refuse(const QString &name, const QString &reason)
{
    // The three texts are filled in by one call, so a "%2" that the user typed in the name is not
    // taken for a placeholder.
    throw KelvraError(QStringLiteral("'%1' is no network port: %2. %3").arg(name, reason, networkAddressForms));
}

// A host name of letters, digits and hyphens between dots, or an IPv4 address.
bool isHostName(const QString &host)
{
    // A hyphen may stand only inside a label, and one final dot is allowed: "board-1.lab."
    // matches, "-board" does not.
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*\\.?$"));
    return name.match(host).hasMatch();
}

} // namespace

bool NetworkAddress::isNetworkName(const QString &name)
{
    // Any scheme counts, known or not, so that a misspelt one reaches parse() and its message
    // instead of being opened as a device. A path such as /dev/ttyS0 does not match, as it starts
    // with no letter.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(name).hasMatch();
}

NetworkAddress NetworkAddress::parse(const QString &name)
{
    const qsizetype schemeEnd = name.indexOf(QStringLiteral("://"));
    if (schemeEnd < 0)
        refuse(name, QStringLiteral("it has no scheme"));
    const QString scheme = name.left(schemeEnd).toLower();
    NetworkAddress address;
    if (scheme == rawScheme)
        address.kind = Kind::Raw;
    else if (scheme == comPortControlScheme)
        address.kind = Kind::ComPortControl;
    else if (scheme == QLatin1String("socket"))
        refuse(name, QStringLiteral("what other tools call socket:// is tcp:// here"));
    else
        refuse(name, QStringLiteral("the scheme %1:// is unknown").arg(scheme));

    const QString rest = name.mid(schemeEnd + 3);
    // These characters would fail the host or port checks below as well; testing them first gives
    // the user the precise reason.
    if (rest.contains(QLatin1Char(' ')) || rest.contains(QLatin1Char('\t')))
        refuse(name, QStringLiteral("it contains a space"));
    if (rest.contains(QLatin1Char('@')))
        refuse(name, QStringLiteral("a network port takes no user or password"));
    if (rest.contains(QLatin1Char('/')) || rest.contains(QLatin1Char('?')) || rest.contains(QLatin1Char('#')))
        refuse(name, QStringLiteral("nothing may follow the port number"));

    QString portText;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            refuse(name, QStringLiteral("the IPv6 address has no closing bracket"));
        // In "[::1]:4000" the bracket closes at 4, so the host is the 3 characters "::1", kept
        // without brackets, and the port text starts at 6.
        address.host = rest.mid(1, close - 1);
        const QHostAddress ip(address.host);
        if (ip.isNull() || ip.protocol() != QAbstractSocket::IPv6Protocol)
            refuse(name, QStringLiteral("'%1' in brackets is no IPv6 address").arg(address.host));
        // Past the end mid() gives an empty string, so "[::1]" alone is refused here too.
        if (rest.mid(close + 1, 1) != QLatin1String(":"))
            refuse(name, QStringLiteral("it has no port number"));
        portText = rest.mid(close + 2);
    } else {
        // The last colon is taken so that "::1:4000" leaves "::1" as the host, which leads to the
        // advice about brackets below.
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            refuse(name, QStringLiteral("it has no port number"));
        address.host = rest.left(colon);
        portText = rest.mid(colon + 1);
        if (address.host.isEmpty())
            refuse(name, QStringLiteral("the host is empty"));
        if (address.host.contains(QLatin1Char(':')))
            refuse(name, QStringLiteral("an IPv6 address goes in brackets"));
        if (!isHostName(address.host))
            refuse(name, QStringLiteral("'%1' is no host name or address").arg(address.host));
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (portText.isEmpty())
        refuse(name, QStringLiteral("it has no port number"));
    // Five digits at most keep toInt() from overflowing. "+80" or "123456" gives -1 and "70000"
    // passes the pattern, and the range check refuses all three.
    const int port = digits.match(portText).hasMatch() ? portText.toInt() : -1;
    if (port < 1 || port > 65535)
        refuse(name, QStringLiteral("the port number must be 1 to 65535, not '%1'").arg(portText));
    address.port = quint16(port);
    return address;
}

QString NetworkAddress::hostAndPort() const
{
    // parse() lets a colon into the host only from brackets, so a colon here means an IPv6 address
    // that needs them back.
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shownHost + QLatin1Char(':') + QString::number(port);
}

QString NetworkAddress::url() const
{
    return (kind == Kind::Raw ? rawScheme : comPortControlScheme) + QStringLiteral("://") + hostAndPort();
}

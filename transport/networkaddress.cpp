#include "transport/networkaddress.h"

#include "base/filename.h"
#include "base/kelvraerror.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

const QString networkAddressForms = QStringLiteral(
    "A network port is tcp://HOST:PORT (a raw byte stream; the server sets the line) or "
    "rfc2217://HOST:PORT (telnet with COM port control), HOST a name, an IPv4 address or an IPv6 "
    "address in brackets ([::1], [fe80::1%eth0] with its interface), PORT 1 to 65535.");

namespace {

const QString rawScheme = QStringLiteral("tcp");
const QString comPortControlScheme = QStringLiteral("rfc2217");
const QString schemeEnd = QStringLiteral("://");

// Every text of the name goes into the message as a path would: a control
// character in it must not act on the terminal or break the line.
[[noreturn]] void refuse(const QString &name, const QString &reason)
{
    throw KelvraError(
        QStringLiteral("'%1' is no network port: %2. %3").arg(FileName::shown(name), reason, networkAddressForms));
}

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + FileName::shown(text) + QLatin1Char('\'');
}

QString portRefusal(const QString &portText)
{
    return QStringLiteral("the port number must be 1 to 65535, not %1").arg(quoted(portText));
}

// A host name of letters, digits and hyphens between dots, or an IPv4 address.
bool isHostName(const QString &host)
{
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*\\.?$"));
    return name.match(host).hasMatch();
}

// The zone of a link-local address names the interface it is reached on
// (eth0, enp3s0, br-lan, eth0.100) or gives its number.
bool isInterfaceName(const QString &zone)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    return name.match(zone).hasMatch();
}

// Why QUrl refused the authority ("HOST:PORT"): QUrl's own reasons are in the
// words of its grammar, these say what a user wrote wrong.
QString refusedAuthority(const QString &authority)
{
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            return QStringLiteral("the IPv6 address has no closing bracket");
        const QString inBrackets = authority.mid(1, close - 1);
        const QHostAddress ip(inBrackets);
        if (ip.protocol() != QAbstractSocket::IPv6Protocol)
            return QStringLiteral("%1 in brackets is no IPv6 address").arg(quoted(inBrackets));
        if (authority.mid(close + 1, 1) != QLatin1String(":"))
            return QStringLiteral("it has no port number");
        return portRefusal(authority.mid(close + 2));
    }
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
    const QString host = authority.left(colon);
    if (host.contains(QLatin1Char(':')))
        return QStringLiteral("an IPv6 address goes in brackets");
    if (colon < 0 || !isHostName(host))
        return QStringLiteral("%1 is no host name or address").arg(quoted(colon < 0 ? authority : host));
    return portRefusal(authority.mid(colon + 1));
}

} // namespace

bool NetworkAddress::isNetworkName(const QString &name)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(name).hasMatch();
}

NetworkAddress NetworkAddress::parse(const QString &name)
{
    if (!isNetworkName(name))
        refuse(name, QStringLiteral("it has no scheme"));
    const QString scheme = name.section(schemeEnd, 0, 0).toLower();
    NetworkAddress address;
    if (scheme == rawScheme)
        address.kind = Kind::Raw;
    else if (scheme == comPortControlScheme)
        address.kind = Kind::ComPortControl;
    else if (scheme == QLatin1String("socket"))
        refuse(name, QStringLiteral("what other tools call socket:// is tcp:// here"));
    else
        refuse(name, QStringLiteral("the scheme %1:// is unknown").arg(FileName::shown(scheme)));

    const QString rest = name.section(schemeEnd, 1);
    const QString authority = rest.section(QRegularExpression(QStringLiteral("[/?#]")), 0, 0);
    if (rest.contains(QLatin1Char(' ')) || rest.contains(QLatin1Char('\t')))
        refuse(name, QStringLiteral("it contains a space"));
    if (authority.contains(QLatin1Char('@')))
        refuse(name, QStringLiteral("a network port takes no user or password"));

    // Tolerant, so that a zone is taken as users write it ("%eth0"), not only
    // percent-encoded ("%25eth0").
    const QUrl url(name, QUrl::TolerantMode);
    if (!url.isValid())
        refuse(name, refusedAuthority(authority));
    if (!url.path().isEmpty() || url.hasQuery() || url.hasFragment())
        refuse(name, QStringLiteral("nothing may follow the port number"));
    address.host = url.host();
    if (address.host.isEmpty())
        refuse(name, QStringLiteral("the host is empty"));
    if (url.port() < 0)
        refuse(name, QStringLiteral("it has no port number"));
    if (url.port() == 0)
        refuse(name, portRefusal(authority.section(QLatin1Char(':'), -1)));
    address.port = quint16(url.port());

    if (authority.startsWith(QLatin1Char('['))) {
        // QUrl takes an IPvFuture address ("[v1.x]") too, which no socket reaches.
        const QHostAddress ip(address.host);
        if (ip.protocol() != QAbstractSocket::IPv6Protocol)
            refuse(name, QStringLiteral("%1 in brackets is no IPv6 address").arg(quoted(address.host)));
        if (address.host.contains(QLatin1Char('%')) && !isInterfaceName(ip.scopeId()))
            refuse(name, QStringLiteral("%1 after the % is no network interface").arg(quoted(ip.scopeId())));
    } else if (!isHostName(address.host)) {
        refuse(name, QStringLiteral("%1 is no host name or address").arg(quoted(address.host)));
    }
    return address;
}

QString NetworkAddress::hostAndPort() const
{
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shownHost + QLatin1Char(':') + QString::number(port);
}

QString NetworkAddress::url() const
{
    return (kind == Kind::Raw ? rawScheme : comPortControlScheme) + schemeEnd + hostAndPort();
}

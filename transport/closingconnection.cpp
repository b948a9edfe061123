#include "transport/closingconnection.h"

#include <QFile>
#include <QList>

#include <cstring>
#include <netinet/in.h>

namespace {

// The kernel's states of a connection closed on this side first. TIME-WAIT
// counts too: the server has closed its socket then, but over a lossy link it
// may still be finishing with its port, and turn the next client away.
bool closedHereFirst(const QByteArray &state)
{
    static const QList<QByteArray> states = {"04" /* FIN-WAIT-1 */, "05" /* FIN-WAIT-2 */, "06" /* TIME-WAIT */,
                                             "0B" /* CLOSING */};
    return states.contains(state);
}

// An address of /proc/net/tcp or tcp6: the address's 32-bit words as the
// machine holds them, each in hex, then ":" and the port in hex.
bool isAddress(const QByteArray &field, const QHostAddress &host, quint16 port)
{
    const QList<QByteArray> parts = field.split(':');
    bool portRead = false;
    if (parts.size() != 2 || parts.at(1).toUShort(&portRead, 16) != port || !portRead)
        return false;
    const QByteArray &hex = parts.at(0);
    if (hex.size() != 8 && hex.size() != 32)
        return false;
    quint8 bytes[16] = {};
    for (qsizetype word = 0; word < hex.size() / 8; ++word) {
        bool read = false;
        const quint32 value = hex.mid(word * 8, 8).toUInt(&read, 16);
        if (!read)
            return false;
        std::memcpy(bytes + word * 4, &value, sizeof value);
    }
    quint32 ipv4 = 0;
    std::memcpy(&ipv4, bytes, sizeof ipv4);
    const QHostAddress address = hex.size() == 8 ? QHostAddress(ntohl(ipv4)) : QHostAddress(bytes);
    return address.isEqual(host, QHostAddress::ConvertV4MappedToIPv4);
}

bool listsClosingConnection(const QString &table, const QHostAddress &host, quint16 port)
{
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    file.readLine(); // the heading
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().simplified().split(' ');
        if (fields.size() > 3 && closedHereFirst(fields.at(3)) && isAddress(fields.at(2), host, port))
            return true;
    }
    return false;
}

} // namespace

bool hasClosingConnectionTo(const QHostAddress &host, quint16 port)
{
    return listsClosingConnection(QStringLiteral("/proc/net/tcp"), host, port)
        || listsClosingConnection(QStringLiteral("/proc/net/tcp6"), host, port);
}

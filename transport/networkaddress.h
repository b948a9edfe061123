#pragma once

#include <QString>

// A port on another machine, as a serial server such as ser2net exports it:
// tcp://HOST:PORT, a raw byte stream whose line the server sets, or
// rfc2217://HOST:PORT, telnet with the COM port control option, through
// which the client sets the line itself.
struct NetworkAddress
{
    enum class Kind { Raw, ComPortControl };

    Kind kind = Kind::Raw;
    QString host; // a name, an IPv4 address or an IPv6 address (without its brackets)
    quint16 port = 0;

    // Whether a port name is meant as a network address: it starts with a
    // scheme and "://". Any other name is a local device path.
    static bool isNetworkName(const QString &name);
    // The address of a network name; throws KelvraError with what is wrong
    // with it and the accepted forms.
    static NetworkAddress parse(const QString &name);

    // "HOST:PORT", with an IPv6 address in brackets: what messages and the
    // boards of a run on several boards go by.
    QString hostAndPort() const;
    // The name as parse() reads it.
    QString url() const;
    // Whether the client sets the line's rate (RFC 2217) or the server owns it (raw).
    bool setsLineSettings() const { return kind == Kind::ComPortControl; }
};

// The forms a network port takes, for the messages that refuse another.
extern const QString networkAddressForms;

#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <functional>

// Telnet (RFC 854) as a serial server speaks it: the data with its IAC bytes
// doubled, the option commands between, and the COM port control option of
// RFC 2217 through which a client sets the server's serial line.
namespace Telnet {

inline constexpr std::uint8_t iac = 255;
inline constexpr std::uint8_t dont = 254;
inline constexpr std::uint8_t doOption = 253;
inline constexpr std::uint8_t wont = 252;
inline constexpr std::uint8_t will = 251;
inline constexpr std::uint8_t sb = 250;
inline constexpr std::uint8_t se = 240;

inline constexpr std::uint8_t binary = 0;
inline constexpr std::uint8_t suppressGoAhead = 3;
inline constexpr std::uint8_t comPortOption = 44;

// The COM port control commands a client sends; the server answers each
// with the same command plus serverReply and the value it took.
enum class ComPort : std::uint8_t {
    SetBaudRate = 1,
    SetDataSize = 2,
    SetParity = 3,
    SetStopSize = 4,
    PurgeData = 12,
};
inline constexpr std::uint8_t serverReply = 100;
// PURGE-DATA's value: the data the server received from the serial line and
// has not yet passed on.
inline constexpr std::uint8_t purgeReceived = 1;
// SET-PARITY's values.
inline constexpr std::uint8_t parityNone = 1;
inline constexpr std::uint8_t parityOdd = 2;
inline constexpr std::uint8_t parityEven = 3;

// Data as it goes out: every IAC byte doubled.
QByteArray escaped(const QByteArray &data);
// IAC and a verb (DO, DONT, WILL, WONT) with its option.
QByteArray optionCommand(std::uint8_t verb, std::uint8_t option);
// A COM port control subnegotiation: IAC SB COM-PORT-OPTION command value IAC SE.
QByteArray comPortCommand(ComPort command, const QByteArray &value);
// A rate as SET-BAUDRATE carries it: four bytes, most significant first.
QByteArray baudRateValue(std::uint32_t baud);

// One command the peer sent: an option verb, or a subnegotiation (verb SB)
// with its content unescaped.
struct Command
{
    std::uint8_t verb = 0;
    std::uint8_t option = 0;
    QByteArray content;

    bool operator==(const Command &) const = default;
};

// Splits what the peer sends into data and commands. A command or a doubled
// IAC may be split across reads: the reader keeps its place between them.
class Reader
{
public:
    // Appends the data in `received` to `data`, and hands each command it
    // completes to onCommand the moment it ends: `data` then holds what came
    // before the command, and nothing after it.
    void take(const QByteArray &received, QByteArray &data,
              const std::function<void(const Command &)> &onCommand);

private:
    enum class State { Data, Iac, Verb, Subnegotiation, SubnegotiationIac };
    State m_state = State::Data;
    Command m_command;
};

// The options this client takes: binary transmission and no go-aheads both
// ways, and COM port control on its own side. Answers every request of the
// peer once, refusing any other option, so the talk never loops.
class Options
{
public:
    // What the client asks for as the connection opens.
    QByteArray request();
    // The answer to an option command of the peer; empty when none is due.
    QByteArray answer(const Command &command);
    // Whether the peer agreed to COM port control (DO), refused it (DONT), or has not said yet.
    enum class Agreement { Pending, Agreed, Refused };
    Agreement comPortControl() const { return m_comPort; }

private:
    bool m_local[256] = {};  // options in force on this side
    bool m_remote[256] = {}; // options in force on the peer's side
    Agreement m_comPort = Agreement::Pending;
};

} // namespace Telnet

/*
 * Encodes and decodes the Telnet layer over a byte stream and negotiates its options; it does no
 * input or output itself. Outgoing data and commands are returned as bytes for the caller to send.
 * Incoming bytes pass through Reader, which separates data from commands, and Options::answer
 * turns an option command into the reply due. Reader and Options each carry state from one call to
 * the next, so both belong to a single connection.
 */
#include "transport/telnet.h"

#include <initializer_list>

namespace Telnet {

namespace {

QByteArray bytes(std::initializer_list<std::uint8_t> values)
{
    QByteArray out;
    for (const std::uint8_t value : values)
        out.append(char(value));
    return out;
}

// The options this client takes on its own side and on the peer's.
bool takesLocally(std::uint8_t option)
{
    return option == binary || option == suppressGoAhead || option == comPortOption;
}

bool takesRemotely(std::uint8_t option)
{
    // COM port control is missing here on purpose: a peer that offers it with WILL is answered
    // DONT.
    return option == binary || option == suppressGoAhead;
}

} // namespace

QByteArray escaped(const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size());
    for (const char c : data) {
        out.append(c);
        if (std::uint8_t(c) == iac)
            out.append(c);
    }
    return out;
}

QByteArray optionCommand(std::uint8_t verb, std::uint8_t option)
{
    return bytes({iac, verb, option});
}

QByteArray comPortCommand(ComPort command, const QByteArray &value)
{
    // Only the value is escaped, since the framing bytes must stay single. A rate of 65280 has the
    // bytes 0 0 255 0 and goes out as 0 0 255 255 0.
    return bytes({iac, sb, comPortOption, std::uint8_t(command)}) + escaped(value) + bytes({iac, se});
}

QByteArray baudRateValue(std::uint32_t baud)
{
    // 19200 becomes 0 0 75 0, as 75 * 256 = 19200.
    return bytes({std::uint8_t(baud >> 24), std::uint8_t(baud >> 16), std::uint8_t(baud >> 8), std::uint8_t(baud)});
}

// A state machine fed one byte at a time, with m_state and m_command surviving between calls.
// onCommand runs before the state moves on, so it must not call take() on the same reader.
void Reader::take(const QByteArray &received, QByteArray &data,
                  const std::function<void(const Command &)> &onCommand)
{
    for (const char c : received) {
        const auto byte = std::uint8_t(c);
        switch (m_state) {
        case State::Data:
            if (byte == iac)
                m_state = State::Iac;
            else
                data.append(c);
            break;
        case State::Iac:
            if (byte == iac) {
                data.append(c);
                m_state = State::Data;
            } else if (byte == sb || (byte >= will && byte <= dont)) {
                // Starts from a fresh command, so no content of an earlier subnegotiation is left
                // in it. The range check works because WILL, WONT, DO and DONT are 251 to 254
                // without a gap.
                m_command = Command{byte, 0, {}};
                m_state = State::Verb;
            } else {
                // NOP, go-ahead, data mark and the like carry nothing for the data.
                m_state = State::Data;
            }
            break;
        case State::Verb:
            m_command.option = byte;
            if (m_command.verb == sb) {
                m_state = State::Subnegotiation;
            } else {
                onCommand(m_command);
                m_state = State::Data;
            }
            break;
        case State::Subnegotiation:
            if (byte == iac)
                m_state = State::SubnegotiationIac;
            else
                m_command.content.append(c);
            break;
        case State::SubnegotiationIac:
            if (byte == iac) {
                m_command.content.append(c);
                m_state = State::Subnegotiation;
            } else {
                // SE, or a peer that ended the subnegotiation without it.
                onCommand(m_command);
                m_state = State::Data;
            }
            break;
        }
    }
}

QByteArray Options::request()
{
    // The options are marked as in force before the peer has agreed, so its DO or WILL is taken as
    // consent and gets no reply. Without these marks answer() would send each request a second
    // time.
    m_local[comPortOption] = m_local[binary] = m_local[suppressGoAhead] = true;
    m_remote[binary] = m_remote[suppressGoAhead] = true;
    return optionCommand(will, comPortOption) + optionCommand(will, binary) + optionCommand(doOption, binary)
        + optionCommand(will, suppressGoAhead) + optionCommand(doOption, suppressGoAhead);
}

QByteArray Options::answer(const Command &command)
{
    const std::uint8_t option = command.option;
    // A request for the state already in force is the peer's agreement, and
    // answering it again would start a loop.
    switch (command.verb) {
    case doOption:
        // Noted before the early returns below: after request() the option is already marked, so
        // the peer's DO returns empty but must still count as agreement.
        if (option == comPortOption)
            m_comPort = Agreement::Agreed;
        if (!takesLocally(option))
            return optionCommand(wont, option);
        if (m_local[option])
            return {};
        m_local[option] = true;
        return optionCommand(will, option);
    case dont:
        if (option == comPortOption)
            m_comPort = Agreement::Refused;
        // After request(), a first DONT for binary clears the mark and is answered WONT; a second
        // finds it cleared and gets nothing.
        if (!m_local[option])
            return {};
        m_local[option] = false;
        return optionCommand(wont, option);
    case will:
        if (!takesRemotely(option))
            return optionCommand(dont, option);
        if (m_remote[option])
            return {};
        m_remote[option] = true;
        return optionCommand(doOption, option);
    case wont:
        if (!m_remote[option])
            return {};
        m_remote[option] = false;
        return optionCommand(dont, option);
    // Subnegotiations arrive here with verb SB and get no answer; their content is for the caller
    // to read.
    default:
        return {};
    }
}

} // namespace Telnet

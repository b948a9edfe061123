/*
 * Translates between termios settings and the plain rate, parity and bit counts the simulator
 * works with. One table serves both directions: reading maps a speed constant to its rate, and
 * setting maps a rate back to its constant.
 */
#include "sim/ptyline.h"

#include <array>
#include <utility>

#include <termios.h>

namespace {

// The speeds termios names, with their rates.
constexpr std::array<std::pair<speed_t, int>, 30> namedSpeeds = {{
    {B50, 50},           {B75, 75},           {B110, 110},         {B134, 134},
    {B150, 150},         {B200, 200},         {B300, 300},         {B600, 600},
    {B1200, 1200},       {B1800, 1800},       {B2400, 2400},       {B4800, 4800},
    {B9600, 9600},       {B19200, 19200},     {B38400, 38400},     {B57600, 57600},
    {B115200, 115200},   {B230400, 230400},   {B460800, 460800},   {B500000, 500000},
    {B576000, 576000},   {B921600, 921600},   {B1000000, 1000000}, {B1152000, 1152000},
    {B1500000, 1500000}, {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000},
    {B3500000, 3500000}, {B4000000, 4000000},
}};

int rateOf(speed_t speed)
{
    for (const auto &[named, rate] : namedSpeeds) {
        if (named == speed)
            return rate;
    }
    return 0;
}

// B0 is termios' hang-up speed, not a rate, so setRawTerminal needs a baud that the table holds.
speed_t speedOf(int rate)
{
    for (const auto &[named, namedRate] : namedSpeeds) {
        if (namedRate == rate)
            return named;
    }
    return B0;
}

int dataBitsOf(tcflag_t cflag)
{
    // CSIZE is a field of several bits, so its whole value is compared; CS8 takes the default
    // branch.
    switch (cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

} // namespace

LineSettings terminalLineSettings(int fd)
{
    termios settings{};
    LineSettings line;
    if (tcgetattr(fd, &settings) != 0)
        return line;
    // Only the output speed is read; it stands for both directions.
    line.baud = rateOf(cfgetospeed(&settings));
    // PARODD means something only while PARENB is set.
    line.parity = !(settings.c_cflag & PARENB) ? 'n' : (settings.c_cflag & PARODD) ? 'o' : 'e';
    line.dataBits = dataBitsOf(settings.c_cflag);
    line.stopBits = (settings.c_cflag & CSTOPB) ? 2 : 1;
    return line;
}

void setRawTerminal(int fd, int baud)
{
    termios settings{};
    tcgetattr(fd, &settings);
    cfmakeraw(&settings);
    // cfmakeraw() sets 8 bits without parity but leaves the stop bits as they were.
    settings.c_cflag &= ~CSTOPB;
    cfsetspeed(&settings, speedOf(baud));
    tcsetattr(fd, TCSANOW, &settings);
}

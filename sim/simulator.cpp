/*
 * Puts one boot loader and the pty server that feeds it behind calls that other threads may make.
 * The constructor checks the options and parses the faults first, then gives the server the boot
 * loader and the one mutex that guards it. The accessors hold that mutex while they copy or
 * replace the boot loader's fields; portName() alone goes without it.
 */
#include "sim/simulator.h"

#include "base/kelvraerror.h"
#include "sim/bootloader.h"
#include "sim/ptyserver.h"

#include <mutex>

struct Simulator::Private
{
    Private(const SimulatorOptions &options, const SimFaults &faults)
        : bootLoader(options.flashSize, options.eraseSeconds, options.maxBaud, options.lockOnce)
    {
        bootLoader.setFaults(faults);
    }

    // Declared ahead of the server, which is handed this mutex, so that it outlives the server
    // too.
    std::mutex lock;
    BootLoader bootLoader;
    std::unique_ptr<PtyServer> server; // last, so it stops before the boot loader goes
};

namespace {

// Returns its argument so that it can run in the initializer list, before a boot loader of that
// size is built: 0 and 65537 throw, 1 and 65536 pass.
const SimulatorOptions &checked(const SimulatorOptions &options)
{
    if (options.flashSize < 1 || options.flashSize > 65536)
        throw KelvraError(QStringLiteral("Flash size out of range: %1").arg(options.flashSize));
    if (options.maxBaud < 1)
        throw KelvraError(QStringLiteral("Fastest rate out of range: %1").arg(options.maxBaud));
    return options;
}

} // namespace

Simulator::Simulator(const SimulatorOptions &options)
    : d(std::make_unique<Private>(checked(options), parseFaults(options.faults)))
{
    d->server = std::make_unique<PtyServer>(d->bootLoader, d->lock, options.pace, options.burstSeconds);
}

// Defaulted here, where Private is a complete type, as unique_ptr needs to delete it.
Simulator::~Simulator() = default;

QString Simulator::portName() const
{
    return d->server->portName();
}

QByteArray Simulator::flash() const
{
    std::lock_guard lock(d->lock);
    // The copy is made before the guard lets go, so the caller's bytes stay as they were at that
    // moment.
    return d->bootLoader.flash;
}

void Simulator::setFlash(int address, const QByteArray &bytes)
{
    std::lock_guard lock(d->lock);
    QByteArray &flash = d->bootLoader.flash;
    for (int i = 0; i < bytes.size(); ++i) {
        // Bytes outside the flash are dropped and the others still written: two bytes at address
        // -1 put only the second one down, at 0.
        if (address + i >= 0 && address + i < flash.size())
            flash[address + i] = bytes.at(i);
    }
}

quint8 Simulator::securityByte() const
{
    std::lock_guard lock(d->lock);
    return d->bootLoader.security;
}

quint8 Simulator::statusByte() const
{
    std::lock_guard lock(d->lock);
    return d->bootLoader.status;
}

quint8 Simulator::bootVector() const
{
    std::lock_guard lock(d->lock);
    return d->bootLoader.vector;
}

void Simulator::setProtection(quint8 security, quint8 status, quint8 vector)
{
    std::lock_guard lock(d->lock);
    d->bootLoader.security = security;
    d->bootLoader.status = status;
    d->bootLoader.vector = vector;
}

PartState Simulator::state() const
{
    std::lock_guard lock(d->lock);
    const BootLoader &part = d->bootLoader;
    return {part.flash, part.security, part.status, part.vector};
}

void Simulator::setState(const PartState &state)
{
    std::lock_guard lock(d->lock);
    BootLoader &part = d->bootLoader;
    Q_ASSERT(state.flash.size() == part.flash.size());
    part.flash = state.flash;
    part.security = state.security;
    part.status = state.status;
    part.vector = state.vector;
}

QStringList Simulator::receivedCommands() const
{
    std::lock_guard lock(d->lock);
    return d->bootLoader.received;
}

void Simulator::setFaults(const QStringList &faults)
{
    // Parsed ahead of the lock: an unknown name throws with the old faults still in force.
    const SimFaults parsed = parseFaults(faults);
    std::lock_guard lock(d->lock);
    d->bootLoader.setFaults(parsed);
}

void Simulator::takeOff()
{
    std::lock_guard lock(d->lock);
    d->bootLoader.takeOff();
}

void Simulator::putOn(const QStringList &faults)
{
    const SimFaults parsed = parseFaults(faults);
    // One guard spans both calls, so no other holder of the mutex finds the new part on the line
    // with the old faults.
    std::lock_guard lock(d->lock);
    d->bootLoader.setFaults(parsed);
    d->bootLoader.putOn();
}

bool Simulator::isOn() const
{
    std::lock_guard lock(d->lock);
    return !d->bootLoader.isOffFixture();
}

int Simulator::fosc() const
{
    std::lock_guard lock(d->lock);
    return d->bootLoader.fosc;
}

bool Simulator::hungUp() const
{
    std::lock_guard lock(d->lock);
    return d->server->hungUp();
}

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// The options of a simulated part.
struct SimulatorOptions
{
    int flashSize = 65536;  // bytes, 1 to 65536; the parts have 8192, 16384, 32768 or 65536
    bool pace = false;      // every character takes its line time, both ways, at the
                            // rate the host set on the pty
    QStringList faults;     // failure paths switched on, e.g. "silent", "hangup-after=5";
                            // numbered faults count records of every type from 1,
                            // InitDevice's timing record included
    double eraseSeconds = 0; // how long one erase (a block, or the status byte and
                             // boot vector) keeps the boot loader busy
    double burstSeconds = 0; // above 0, output reaches the host only every so often,
                             // all at once, as a USB adapter's latency timer delivers it
    int maxBaud = 115200;    // the fastest rate the part times a "U" at, as on an 11.0592 MHz
                             // board; a "U" sent faster gets an answer the host cannot read
    bool lockOnce = false;   // keeps the rate measured from the first "U" until restarted;
                             // a "U" at another rate then gets an unreadable answer
};

// What a part keeps with its power off.
struct PartState
{
    QByteArray flash; // the flash size's bytes, FFh when erased
    quint8 security = 0xFF;
    quint8 status = 0xFF;
    quint8 vector = 0xFF;

    friend bool operator==(const PartState &, const PartState &) = default;
};

// A KX part's boot loader on a fresh pseudo-terminal, served from its own
// thread until destroyed. Open portName() with a SerialPort as if it were the
// adapter. The state accessors are safe to call while it runs.
// Unknown fault names, a flash size other than 1 to 64 KB and a maxBaud below
// 1 throw KelvraError.
class Simulator
{
public:
    explicit Simulator(const SimulatorOptions &options = {});
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    // The pty's device path (the side the host opens).
    QString portName() const;

    QByteArray flash() const;                             // flashSize bytes
    void setFlash(int address, const QByteArray &bytes);  // writes as is, no AND
    quint8 securityByte() const;
    quint8 statusByte() const;
    quint8 bootVector() const;
    void setProtection(quint8 security, quint8 status, quint8 vector);
    // The flash and the protection bytes together, as of one moment.
    PartState state() const;
    // Puts a part in this state on the line; its flash has this part's size.
    void setState(const PartState &state);

    // Every command received, in order: whole records as sent (without the
    // carriage return), "U" and "X" as themselves.
    QStringList receivedCommands() const;
    // Replaces the failure paths and counts records from 1 again (the next
    // operation's timing record is then record 1).
    void setFaults(const QStringList &faults);

    // Takes the part off the line: the pty stays, but nothing answers on it
    // until putOn() puts a new, erased part there, with the faults given.
    void takeOff();
    void putOn(const QStringList &faults = {});
    bool isOn() const;

    // The oscillator frequency of the last timing record, 0 before one arrived.
    int fosc() const;
    // True once a hang-up fault has closed the pty.
    bool hungUp() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

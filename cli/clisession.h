#pragma once

#include "base/databuffer.h"
#include "catalogue/chiprecord.h"
#include "catalogue/partstable.h"
#include "cli/clifeedback.h"
#include "operations/deviceoperation.h"
#include "production/boardoperation.h"
#include "production/joberror.h"

#include <QCommandLineParser>
#include <QHash>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <optional>

class Interruption;
class SerialLink;
struct BoardConnection;
class SettingsStore;
struct JobRecord;

// A failure of the command line itself (bad arguments, a port that does not
// open) with the exit status it ends the program with.
using CliError = JobError;

// Thrown where a command would start on the part after a signal asked
// kelvra-cli to stop; the program then ends as interrupted.
struct CliInterrupted
{
};

// Ends the command with a usage error unless the part has the block-erase
// command (family F1).
void requireBlockErase(const ChipRecord &part);

// What a command works with: its arguments and options, the feedback, the
// data buffer, the selected part, and the link to the part, opened on first
// use. A signal caught while the link is open asks the operation under way to
// stop (AbortRequest). The one board it talks to is the board an operation
// works on (BoardWork); several boards are the production runner's.
class CliSession : public BoardWork
{
public:
    // The command's results go to out() and on to the results device, standard output.
    CliSession(const QCommandLineParser &parser, QStringList arguments, CliFeedback &feedback,
               SettingsStore &settings, QIODevice &results, const Interruption &interruption);
    ~CliSession() override;

    const QCommandLineParser &parser() const { return m_parser; }
    // The positional arguments after the command's name.
    const QStringList &arguments() const { return m_arguments; }
    CliFeedback &feedback() override { return m_feedback; }
    const Interruption &interruption() const { return m_interruption; }
    QTextStream &out() override { return m_out; }
    DataBuffer &buffer() { return m_buffer; }

    // The parts table of the settings store, loaded on first use; what the
    // load has to say goes to the feedback.
    const PartsTable &parts() const;
    // The part named by --part, from the parts table of the settings store;
    // none without the option. An unknown part throws.
    std::optional<ChipRecord> part() const;
    // The part named by --part; throws when the option is missing.
    ChipRecord requirePart() const;
    // The highest address of the part (FFFFh without --part).
    int chipEnd() const;
    // --start and --end laid over the given range, checked as the range boxes check them.
    AddressRange range(const AddressRange &fallback) const;

    // The value of --port, --part or --osc, or else the job file's, or else
    // its environment default (KELVRA_PORT, ...); none when none is given.
    std::optional<QString> defaultedOption(const QString &option) const;
    // A job file's values of the options it names, by option name.
    void setJobDefaults(QHash<QString, QString> values) { m_jobDefaults = std::move(values); }
    // The text of an address option (--start, --end): one to four hex
    // digits, or the command ends.
    QString addressOption(const QString &option) const;

    // The device path of a --port value: Com1..Com4 through the settings, any
    // other as given. A network port that is no valid address, or a raw one
    // with --baud auto, ends the command as a usage error.
    QString devicePath(const QString &port) const;

    // The oscillator of --osc, checked against the part; defaulted for a simulated part.
    Oscillator oscillator() const;

    // The file as given: the session's one board writes no copies.
    QString fileForBoard(const QString &file) const override { return file; }
    // A FIFO's wait as the command's own (fileWaitForSave).
    std::unique_ptr<FileWait> waitForSave(const QString &file) override;
    bool declined() const override { return m_feedback.declined(); }
    // The board's name as the results show it: a port by its file name (as
    // boardNames() gives it), a simulated part as "sim". Empty before
    // device() opened the link.
    QString boardName() const override { return m_boardName; }

    // The link to the part through --port or --sim, with the oscillator of --osc.
    // Every operation asks for it as it starts: once a signal has asked
    // kelvra-cli to stop, it throws CliInterrupted instead, so nothing more is
    // sent to the part.
    DeviceContext &device() override;
    // Writes the part of --sim to --sim-state FILE when the run changed it:
    // the next run finds it there. Why it could not be written; empty when
    // it was, or had no need to be.
    QString keepSimulatedPart();

    // With a record kept (--log, --json), the session notes in it what the
    // job works on: the port and the part as the link opens, with `identify`
    // (--log) the part's identification read right after it (a part that does
    // not answer ends the job as failed, before it starts), and the image and
    // the range the commands note.
    void keepRecord(JobRecord &record, bool identify = true)
    {
        m_record = &record;
        m_identify = identify;
    }
    void dropRecord() { m_record = nullptr; }
    // After a command that failed: its last status is said even with -q, and
    // on a network port that fell silent, that it did ("HOST:PORT stopped
    // answering."). Returns the job's result text for the record.
    QString failureResult();

    // The image file, as messages show its name, and the hash of its bytes:
    // those loaded for program and verify, those written by read.
    void noteImage(const QString &file, const QByteArray &sha256) override;
    void noteRange(const AddressRange &range) override;

private:
    struct Connection;

    // A built-in simulated part: --sim, or --sim-boards.
    bool simulated() const;
    // The port is open: its trace (-v), and a signal's stop from now on.
    void watch(BoardConnection &connected);
    // A signal arrived: the pending read gives up, or the held steps say what they finish.
    void stopOperation();

    const QCommandLineParser &m_parser;
    QStringList m_arguments;
    CliFeedback &m_feedback;
    SettingsStore &m_settings;
    const Interruption &m_interruption;
    // Lives in the session's thread, so that a signal's stop request is
    // queued into the thread whose link it stops.
    QObject m_stopContext;
    QMetaObject::Connection m_stopOnSignal;
    QTextStream m_out;
    DataBuffer m_buffer;
    mutable std::optional<PartsTable> m_parts;
    QHash<QString, QString> m_jobDefaults;
    std::unique_ptr<Connection> m_connection;
    SerialLink *m_link = nullptr; // of the connection, once its port is open
    JobRecord *m_record = nullptr;
    bool m_identify = true;
    QString m_boardName;
};

/*
 * Turns a job file in INI form into a JobFile, or into an exit status and a sentence saying why it
 * cannot be used. readJobFile() reads the bytes, has IniTexts parse them and hands both to
 * readKeys(), which checks the key names first and then fills the job group by group. The helpers
 * report a bad key by throwing a Refusal, so the first one found ends the reading, and
 * readJobFile() catches it. Their order matters: later steps use the operation, the part, the
 * ports and the [line] group that earlier ones have read.
 */
#include "production/jobfile.h"

#include "base/filename.h"
#include "base/kelvraerror.h"
#include "base/oscillator.h"
#include "catalogue/partstable.h"
#include "files/initexts.h"
#include "files/inputfile.h"
#include "production/baudoption.h"
#include "production/boardlabels.h"
#include "production/joberror.h"
#include "production/jobexit.h"
#include "production/lineconnection.h"
#include "production/serialformat.h"
#include "production/shareddevice.h"
#include "transport/networkaddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QHash>
#include <QSettings>

namespace {

const QString jobGroup = QStringLiteral("job");
const QString serialGroup = QStringLiteral("serial");
const QString lineGroup = QStringLiteral("line");
// A key has to be listed here before a reader below can use it, as refuseUnknownKeys() runs first
// and refuses the others. Its message also shows the names in this order.
const QStringList jobKeys = {
    QStringLiteral("name"), QStringLiteral("image"), QStringLiteral("part"),
    QStringLiteral("osc"), QStringLiteral("baud"), QStringLiteral("ports"),
    QStringLiteral("operation"), QStringLiteral("erase"), QStringLiteral("skip-blank"),
    QStringLiteral("log"),
    // What the station shows, asks and counts.
    QStringLiteral("labels"), QStringLiteral("count"), QStringLiteral("lot"), QStringLiteral("operator"),
    QStringLiteral("ask"), QStringLiteral("beep"), QStringLiteral("confirm")};
const QStringList serialKeys = {QStringLiteral("file"), QStringLiteral("counter"), QStringLiteral("at"),
                                QStringLiteral("bytes"), QStringLiteral("format"), QStringLiteral("reuse-failed")};
const QStringList lineKeys = {QStringLiteral("database"), QStringLiteral("station")};
const QStringList askable = {QStringLiteral("lot"), QStringLiteral("operator")};
const QStringList confirmable = {QStringLiteral("reload"), QStringLiteral("quit")};
// The first entry has a role of its own: it is the operation of a job that names none, and the
// readers compare with it to tell a program job from a verify job. Reordering the list would
// change both.
const QStringList operations = {QStringLiteral("program"), QStringLiteral("verify")};
// Serves the refusal's wording only. serialFormatNamed() decides what is accepted, so the two have
// to be kept in step.
const QStringList serialFormats = {QStringLiteral("be"), QStringLiteral("le"), QStringLiteral("ascii"),
                                   QStringLiteral("bcd")};

// A key that is wrong: the first one found refuses the whole file.
struct Refusal
{
    // JobExit::usage for a value the job cannot use, JobExit::fileError when the image itself
    // cannot be read.
    int status;
    QString key;    // "[job] image"
    QString reason;
};

// Reads one group of the job file, key by key, refusing the first key that
// is missing, unknown or holds a value the job cannot use.
class GroupReader
{
public:
    // The texts are held by reference and must outlive the reader; readKeys() makes its readers
    // from texts that its caller keeps.
    GroupReader(const IniTexts &texts, const QString &group, const QDir &folder)
        : m_texts(texts), m_group(group), m_folder(folder)
    {
    }

    bool has(const QString &key) const { return m_texts.settings().contains(m_group + '/' + key); }

    QString text(const QString &key) const { return m_texts.text(m_group + '/' + key); }

    // The items of a text separated by commas.
    QStringList list(const QString &key) const
    {
        // Empty items are kept so that the callers can refuse them: "a, ,b" gives three items, the
        // middle one empty.
        QStringList items;
        for (const QStringView item : QStringView(text(key)).tokenize(u','))
            items << item.trimmed().toString();
        return items;
    }

    QString required(const QString &key) const
    {
        const QString value = text(key);
        // A key that is absent and a key without a value get different reasons, so presence is
        // tested before emptiness.
        if (!has(key))
            refuse(key, QStringLiteral("missing; a job needs it"));
        if (value.isEmpty())
            refuse(key, QStringLiteral("empty; a job needs it"));
        return value;
    }

    bool flag(const QString &key) const
    {
        // An absent key counts as false. A caller whose default may be something else has to ask
        // has() first, as readStation() does for "beep".
        if (!has(key))
            return false;
        // Case does not matter, so "True" is accepted, but "1" and "yes" are refused. The message
        // quotes the value as it was written.
        const QString value = text(key).toLower();
        if (value != QLatin1String("true") && value != QLatin1String("false"))
            refuse(key, QStringLiteral("'%1' is neither true nor false").arg(text(key)));
        return value == QLatin1String("true");
    }

    // A file name, taken from the job file's folder when it is relative.
    QString path(const QString &value) const
    {
        // An absolute name keeps its place. With the job file in /jobs/a, "../fw.hex" becomes
        // /jobs/fw.hex, whatever the program's working folder is.
        return QDir::cleanPath(m_folder.absoluteFilePath(value));
    }

    // Never returns, so the code after a call can rely on the tested condition without a return of
    // its own.
    [[noreturn]] void refuse(const QString &key, const QString &reason,
                             int status = JobExit::usage) const
    {
        throw Refusal{status, QStringLiteral("[%1] %2").arg(m_group, key), reason};
    }

private:
    const IniTexts &m_texts;
    QString m_group;
    QDir m_folder;
};

// Each key once: QSettings would take the last of its lines and quietly
// leave out the others. Only the lines QSettings read as keys count, not
// the lines of a value it continued.
void refuseRepeatedKeys(const QSettings &settings, const QByteArray &content)
{
    // Maps each full key name, such as "job/image", to the line it was first seen on, for the
    // message. The second line of a key already throws, so no entry is ever replaced.
    QHash<QString, int> firstLines;
    for (const IniKeyLine &line : iniKeyLines(content)) {
        if (!settings.contains(line.name))
            continue;
        if (const auto first = firstLines.constFind(line.name); first != firstLines.cend()) {
            const qsizetype slash = line.name.indexOf('/');
            throw Refusal{JobExit::usage,
                          QStringLiteral("[%1] %2").arg(line.name.left(slash), line.name.mid(slash + 1)),
                          QStringLiteral("given on lines %1 and %2; give each key once")
                              .arg(*first)
                              .arg(line.lineNumber)};
        }
        firstLines.insert(line.name, line.lineNumber);
    }
}

// Every key of the file must be one a job knows: a misspelt key would
// otherwise be a setting quietly left out.
void refuseUnknownKeys(const QSettings &settings)
{
    for (const QString &key : settings.allKeys()) {
        // QSettings joins group and key with a slash. A key without a group has none: indexOf()
        // gives -1, the group stays empty and mid(0) leaves the whole name.
        const qsizetype slash = key.indexOf('/');
        const QString group = slash < 0 ? QString() : key.left(slash);
        const QString name = key.mid(slash + 1);
        if (group == jobGroup && jobKeys.contains(name))
            continue;
        if (group == serialGroup && serialKeys.contains(name))
            continue;
        if (group == lineGroup && lineKeys.contains(name))
            continue;
        // A wrong key in a known group is answered with the keys that group takes; in any other
        // case the group itself, or the bare key, is what gets named.
        if (group == jobGroup || group == serialGroup || group == lineGroup)
            throw Refusal{JobExit::usage, QStringLiteral("[%1] %2").arg(group, name),
                          QStringLiteral("not a key of a job file; [%1] takes %2")
                              .arg(group, (group == jobGroup      ? jobKeys
                                           : group == serialGroup ? serialKeys
                                                                  : lineKeys)
                                              .join(QStringLiteral(", ")))};
        throw Refusal{JobExit::usage, group.isEmpty() ? name : QStringLiteral("[%1]").arg(group),
                      QStringLiteral("outside the groups of a job file, [job], [serial] and [line]")};
    }
}

// Finds an image that cannot be read before any board is started. The file is opened only as a
// test: its content is not looked at here, and it is closed again when the function ends.
void readImage(const GroupReader &keys, JobFile &job)
{
    const QString key = QStringLiteral("image");
    job.image = keys.path(keys.required(key));
    QFile image(job.image);
    const QFileInfo info(job.image);
    if (info.isDir())
        keys.refuse(key, QStringLiteral("%1 is a folder").arg(FileName::shown(job.image)),
                    JobExit::fileError);
    // Has to come before the open below, which would block on a FIFO that has no writer.
    if (const QString irregular = irregularFile(job.image); !irregular.isEmpty())
        keys.refuse(key, irregular, JobExit::fileError);
    if (!image.open(QIODevice::ReadOnly))
        keys.refuse(key, QStringLiteral("cannot read %1: %2")
                             .arg(FileName::shown(job.image), image.errorString()),
                    JobExit::fileError);
}

// Returns the whole record besides noting the part's name in the job, because the oscillator check
// needs its MaxFreq and the serial number's address check its Size.
ChipRecord readPart(const GroupReader &keys, const PartsTable &parts, JobFile &job)
{
    const QString key = QStringLiteral("part");
    const int slot = parts.find(keys.required(key));
    // Slot 0 is how find() says that the table has no such part.
    if (slot == 0)
        keys.refuse(key, QStringLiteral("'%1' is not in the parts table").arg(keys.text(key)));
    const ChipRecord part = parts.ReadChipArray(slot);
    job.part = part.Number;
    return part;
}

void readLine(const GroupReader &keys, const ChipRecord &part, JobFile &job)
{
    job.osc = keys.required(QStringLiteral("osc"));
    // The limit is the part's own, so the same frequency can be accepted for one part and refused
    // for another.
    if (const OscillatorCheck check = CalcFosc(job.osc, part.MaxFreq); !check.accepted)
        keys.refuse(QStringLiteral("osc"), check.error);

    const QString baudKey = QStringLiteral("baud");
    job.baud = keys.text(baudKey);
    try {
        // The rates are not kept: the call is made for the JobError it throws on a bad value,
        // which becomes a refusal that names the key.
        if (keys.has(baudKey))
            BaudOption::ratesToTry(job.baud);
    } catch (const JobError &) {
        keys.refuse(baudKey, QStringLiteral("'%1' is neither a standard rate nor auto").arg(job.baud));
    }

    const QString portsKey = QStringLiteral("ports");
    // Called for its refusals alone, so that a missing or empty value gets its own reason rather
    // than the one about commas.
    keys.required(portsKey);
    job.ports = keys.list(portsKey);
    if (job.ports.size() > JobFile::maxPorts)
        keys.refuse(portsKey, QStringLiteral("%1 ports; a job takes 1 to %2")
                                  .arg(job.ports.size())
                                  .arg(JobFile::maxPorts));
    for (const QString &port : std::as_const(job.ports)) {
        if (port.isEmpty())
            keys.refuse(portsKey, QStringLiteral("an empty port between two commas"));
        if (NetworkAddress::isNetworkName(port)) {
            // The parsed address is dropped as well; only a malformed one matters here, and its
            // error becomes a refusal of this key.
            try {
                NetworkAddress::parse(port);
            } catch (const KelvraError &error) {
                // The refusal ends in a full stop, as the job file's message does.
                keys.refuse(portsKey, error.message().chopped(1));
            }
        }
    }
    // Two jobs on one device would get in each other's way. The result holds two positions in the
    // list, and the names there can differ though they lead to the same device, hence the two
    // wordings.
    if (const std::optional<SharedDevice> shared = firstSharedDevice(job.ports)) {
        const QString &first = job.ports.at(shared->first);
        const QString &second = job.ports.at(shared->second);
        keys.refuse(portsKey, first == second
                                  ? QStringLiteral("%1 is named twice").arg(FileName::shown(first))
                                  : QStringLiteral("%1 and %2 are one device; name each port once")
                                        .arg(FileName::shown(first), FileName::shown(second)));
    }
}

void readSteps(const GroupReader &keys, JobFile &job)
{
    const QString operationKey = QStringLiteral("operation");
    // A key that is present but empty does not fall back to program: the empty text is not among
    // the operations and is refused.
    job.operation = keys.has(operationKey) ? keys.text(operationKey) : operations.first();
    if (!operations.contains(job.operation))
        keys.refuse(operationKey,
                    QStringLiteral("'%1' is neither program nor verify").arg(job.operation));
    job.erase = keys.flag(QStringLiteral("erase"));
    job.skipBlank = keys.flag(QStringLiteral("skip-blank"));
    // Only a true value is refused for a verify job; "erase=false" may stay in its file.
    if (job.operation != operations.first()) {
        if (job.erase)
            keys.refuse(QStringLiteral("erase"), QStringLiteral("only a program job erases"));
        if (job.skipBlank)
            keys.refuse(QStringLiteral("skip-blank"), QStringLiteral("only a program job skips blank records"));
    }
    // The log is optional, but a "log" key without a value is refused by required() rather than
    // taken as no log.
    if (keys.has(QStringLiteral("log")))
        job.log = keys.path(keys.required(QStringLiteral("log")));
}

// A list whose items are each one of `known`, each once.
QStringList choices(const GroupReader &keys, const QString &key, const QStringList &known)
{
    if (!keys.has(key))
        return {};
    const QStringList items = keys.list(key);
    for (const QString &item : items) {
        // An empty item is refused here too, so a trailing comma as in "lot," does not pass.
        if (!known.contains(item))
            keys.refuse(key, QStringLiteral("'%1' is none of %2").arg(item, known.join(QStringLiteral(", "))));
        if (items.count(item) > 1)
            keys.refuse(key, QStringLiteral("%1 is named twice").arg(item));
    }
    return items;
}

// Needs job.ports as readLine() filled it, since the labels are checked against the number of
// ports.
void readStation(const GroupReader &keys, JobFile &job)
{
    const QString labelsKey = QStringLiteral("labels");
    if (keys.has(labelsKey)) {
        job.labels = keys.list(labelsKey);
        if (const QString refusal = labelsRefusal(job.labels, int(job.ports.size())); !refusal.isEmpty())
            keys.refuse(labelsKey, refusal);
    }
    const QString countKey = QStringLiteral("count");
    if (keys.has(countKey)) {
        bool isNumber = false;
        job.count = keys.text(countKey).toInt(&isNumber);
        // toInt() also clears isNumber for a number too large for an int, so "99999999999" is
        // refused like "ten" or "0".
        if (!isNumber || job.count < 1)
            keys.refuse(countKey, QStringLiteral("'%1' is not a number of boards").arg(keys.text(countKey)));
    }
    job.lot = keys.text(QStringLiteral("lot"));
    job.operatorName = keys.text(QStringLiteral("operator"));
    job.ask = choices(keys, QStringLiteral("ask"), askable);
    // Set only when the key is there, which leaves the JobFile's own default in force otherwise.
    if (keys.has(QStringLiteral("beep")))
        job.beep = keys.flag(QStringLiteral("beep"));
    job.confirm = choices(keys, QStringLiteral("confirm"), confirmable);
}

// Reads the [serial] group, and relies on job.operation and job.line being set already. The
// address, byte count and format are checked here but stay text in the result.
JobFile::Serial readSerial(const GroupReader &keys, const ChipRecord &part, const JobFile &job)
{
    if (job.operation != operations.first())
        keys.refuse(QStringLiteral("file"), QStringLiteral("only a program job writes serial numbers"));
    JobFile::Serial serial;
    const QString fileKey = QStringLiteral("file");
    const QString counterKey = QStringLiteral("counter");
    // With both keys there would be two sources for the next number. With neither, required()
    // below refuses "file" as missing.
    if (keys.has(fileKey) && keys.has(counterKey))
        keys.refuse(counterKey, QStringLiteral("a job takes its numbers from a file or from the line's counter, "
                                               "not both"));
    if (keys.has(counterKey)) {
        serial.counter = keys.required(counterKey);
        if (!job.line)
            keys.refuse(counterKey, QStringLiteral("a line's counter needs the [line] group"));
    } else {
        serial.file = keys.path(keys.required(fileKey));
    }

    // The pattern is stricter than toInt() with base 16, which would also take a prefix as in
    // "0x10".
    static const QRegularExpression hexAddress(QStringLiteral("^[0-9A-Fa-f]{1,4}$"));
    serial.at = keys.required(QStringLiteral("at"));
    if (!hexAddress.match(serial.at).hasMatch())
        keys.refuse(QStringLiteral("at"),
                    QStringLiteral("'%1' is not an address of one to four hex digits").arg(serial.at));
    // Tests the first byte only: on a part of 2048 bytes "7ff" passes and "800" is refused, with
    // 7FFh given as the end. Whether all the number's bytes fit is tested by checkJob().
    if (serial.at.toInt(nullptr, 16) >= part.Size)
        keys.refuse(QStringLiteral("at"), QStringLiteral("%1h lies beyond the end of %2, %3h")
                                              .arg(serial.at.toUpper(), part.Number,
                                                   QString::number(part.Size - 1, 16).toUpper()));

    const QString bytesKey = QStringLiteral("bytes");
    serial.bytes = keys.text(bytesKey);
    bool isNumber = false;
    // The toInt() call stands on the left because it sets isNumber, which the right side reads.
    // The largest count depends on the format and is tested in checkJob().
    if (keys.has(bytesKey) && (serial.bytes.toInt(&isNumber) < 1 || !isNumber))
        keys.refuse(bytesKey, QStringLiteral("'%1' is not a number of bytes").arg(serial.bytes));

    const QString formatKey = QStringLiteral("format");
    serial.format = keys.text(formatKey);
    if (keys.has(formatKey) && !serialFormatNamed(serial.format))
        keys.refuse(formatKey, QStringLiteral("'%1' is none of %2")
                                   .arg(serial.format, serialFormats.join(QStringLiteral(", "))));
    serial.reuseFailed = keys.flag(QStringLiteral("reuse-failed"));
    return serial;
}

JobFile::Line readLineGroup(const GroupReader &keys)
{
    JobFile::Line line;
    const QString databaseKey = QStringLiteral("database");
    line.database = keys.required(databaseKey);
    // An empty answer means that the connection text is usable; otherwise the answer is the reason
    // to show.
    if (const QString problem = lineConninfoProblem(line.database); !problem.isEmpty())
        keys.refuse(databaseKey, problem);
    const QString stationKey = QStringLiteral("station");
    // Without the key the Line's default station stays, while a key that is present but empty is
    // refused.
    if (keys.has(stationKey))
        line.station = keys.required(stationKey);
    return line;
}

JobFile readKeys(const IniTexts &texts, const QByteArray &content, const QString &fileName,
                 const PartsTable &parts)
{
    const QSettings &settings = texts.settings();
    // Names are checked before values, so a misspelt "imgae" is reported as an unknown key and not
    // as a missing "image".
    refuseUnknownKeys(settings);
    refuseRepeatedKeys(settings, content);
    const QFileInfo info(fileName);
    const GroupReader keys(texts, jobGroup, info.absoluteDir());
    if (!settings.childGroups().contains(jobGroup))
        throw Refusal{JobExit::usage, QStringLiteral("[job]"), QStringLiteral("missing; a job file needs it")};

    JobFile job;
    job.fileName = fileName;
    // Only the last suffix is dropped: "relay.v2.job" gives the name "relay.v2".
    job.name = keys.has(QStringLiteral("name")) ? keys.text(QStringLiteral("name")) : info.completeBaseName();
    readSteps(keys, job);
    readImage(keys, job);
    const ChipRecord part = readPart(keys, parts, job);
    readLine(keys, part, job);
    readStation(keys, job);
    // Has to precede the [serial] group, where a "counter" key is refused unless job.line is set.
    if (settings.childGroups().contains(lineGroup))
        job.line = readLineGroup(GroupReader(texts, lineGroup, info.absoluteDir()));
    if (settings.childGroups().contains(serialGroup))
        job.serial = readSerial(GroupReader(texts, serialGroup, info.absoluteDir()), part, job);
    return job;
}

} // namespace

JobFileReading readJobFile(const QString &fileName, const PartsTable &parts)
{
    JobFileReading reading;
    const QString shown = FileName::shown(fileName);
    // The file is read here, so that one that is missing or unreadable is
    // said to be. A FIFO's open would wait for a writer, with nothing to give that up.
    QFile file(fileName);
    const bool folder = QFileInfo(fileName).isDir();
    // A folder is left out of this test so that it gets its own wording in the message below.
    const bool irregular = !folder && !irregularFile(fileName).isEmpty();
    if (folder || irregular || !file.open(QIODevice::ReadOnly)) {
        reading.status = JobExit::fileError;
        reading.error = QStringLiteral("Cannot read the job file %1: %2")
                            .arg(shown, folder      ? QStringLiteral("it is a folder")
                                        : irregular ? QStringLiteral("it is not a regular file")
                                                    : file.errorString());
        return reading;
    }
    const QByteArray content = file.readAll();
    file.close();
    const IniTexts texts(content);
    if (!texts.errorString().isEmpty()) {
        reading.status = JobExit::fileError;
        reading.error = QStringLiteral("Cannot read the job file %1: %2").arg(shown, texts.errorString());
        return reading;
    }
    // Bytes that could be read but do not parse are a usage error, unlike the file errors above.
    if (texts.settings().status() != QSettings::NoError) {
        reading.status = JobExit::usage;
        reading.error = QStringLiteral("The job file %1 is not in INI form.").arg(shown);
        return reading;
    }
    try {
        // Assigned only once readKeys() has returned, so a refused file never leaves a partly
        // filled job in the reading.
        reading.job = readKeys(texts, content, fileName, parts);
    } catch (const Refusal &refusal) {
        reading.status = refusal.status;
        // Gives, for example, "The job file a.job is refused: [job] count: '0' is not a number of
        // boards." The three texts go in with one arg() call, so a "%1" inside a quoted value is
        // not replaced in turn.
        reading.error = QStringLiteral("The job file %1 is refused: %2: %3.")
                            .arg(shown, refusal.key, refusal.reason);
    }
    return reading;
}

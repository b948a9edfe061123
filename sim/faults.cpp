/*
 * Turns fault texts such as "fail-at=3" into the settings of a SimFaults, and lists the same
 * faults for the help. Both jobs run off one table, whose entries pair a name with the sort of
 * value it takes, its help and a small function that sets its field. parseFaults() finds the entry
 * for the part before "=", checks that a value is there exactly when one is wanted, and applies
 * it. A text that fails a step throws, so the caller gets settings for the whole list or none.
 */
#include "sim/faults.h"

#include "base/kelvraerror.h"

#include <algorithm>

namespace {

// What may follow "=". Block is kept apart from Count because block 0 is a real choice, while
// counts start at 1 and leave 0 to mean off.
enum class Value { None, Count, Block, Seconds };

struct FaultKind
{
    const char *name;
    Value value;
    const char *help;
    // Takes the number as a double whatever its sort; the cast back to int loses nothing, as
    // readValue() read counts and blocks with toInt().
    void (*apply)(SimFaults &, double);
};

const QList<FaultKind> &faultKinds()
{
    // Built at the first call and kept. The order here is the order in the help, and a new entry
    // needs no change to the parsing.
    static const QList<FaultKind> kinds = {
        {"silent", Value::None, "answers nothing, not even the echo",
         [](SimFaults &f, double) { f.silent = true; }},
        {"lowercase-echo", Value::None, "echoes the hex digits of records in lower case",
         [](SimFaults &f, double) { f.lowercaseEcho = true; }},
        {"bad-u", Value::None, "answers \"?\" to every \"U\"",
         [](SimFaults &f, double) { f.badU = true; }},
        {"bad-u-once", Value::None, "answers \"?\" to the first \"U\" only",
         [](SimFaults &f, double) { f.badUOnce = true; }},
        {"fail-status", Value::None, "answers \"X\" instead of \".\" to every record",
         [](SimFaults &f, double) { f.failStatus = true; }},
        {"fail-at", Value::Count, "answers \"X\" instead of \".\" to the Nth record",
         [](SimFaults &f, double n) { f.failAt = int(n); }},
        {"mute-at", Value::Count, "echoes the Nth record, then sends nothing more for it",
         [](SimFaults &f, double n) { f.muteAt = int(n); }},
        {"half-echo-at", Value::Count, "echoes the first half of the Nth record, then nothing more for it",
         [](SimFaults &f, double n) { f.halfEchoAt = int(n); }},
        {"noise-at", Value::Count, "sends noise in place of the Nth record's echo and ignores the record",
         [](SimFaults &f, double n) { f.noiseAt = int(n); }},
        {"silent-after", Value::Count, "answers N records, then sends nothing at all",
         [](SimFaults &f, double n) { f.silentAfter = int(n); }},
        {"no-line-end", Value::None, "never sends the line end after a status character",
         [](SimFaults &f, double) { f.noLineEnd = true; }},
        {"late-lf", Value::Seconds, "sends the LF after a status character S seconds after its CR",
         [](SimFaults &f, double s) { f.lateLineFeed = s; }},
        {"hangup-after", Value::Count, "closes the port for good after N complete records",
         [](SimFaults &f, double n) { f.hangUpAfter = int(n); }},
        {"noise", Value::None, "sends a stray \"#\" before the echo of every record",
         [](SimFaults &f, double) { f.noise = true; }},
        {"lowercase-display", Value::None, "sends display lines in lower-case hex",
         [](SimFaults &f, double) { f.lowercaseDisplay = true; }},
        {"bad-display-line", Value::None, "puts \"?\" in place of \"=\" in the first display line",
         [](SimFaults &f, double) { f.badDisplayLine = true; }},
        {"display-delay", Value::Seconds, "waits S seconds before echoing a display record",
         [](SimFaults &f, double s) { f.displayDelay = s; }},
        {"erase-fail", Value::Block, "answers \"X\" to the erase of block K (0 to 4)",
         [](SimFaults &f, double k) { f.eraseFail = int(k); }},
        {"erase-hang", Value::None, "echoes block erases and never answers them",
         [](SimFaults &f, double) { f.eraseHang = true; }},
    };
    return kinds;
}

const char *valueName(Value value)
{
    switch (value) {
    case Value::Count: return "N";
    case Value::Block: return "K";
    case Value::Seconds: return "S";
    case Value::None: break;
    }
    return "";
}

// The number after "=", or throws when it does not suit the fault.
double readValue(const FaultKind &kind, const QString &text, const QString &whole)
{
    bool ok = false;
    // "2.5" is refused for a count or block, since toInt() takes whole numbers only, but is fine
    // for seconds.
    const double value = kind.value == Value::Seconds ? text.toDouble(&ok) : text.toInt(&ok);
    // "fail-at=0" is out of range, "erase-fail=0" and "late-lf=0" are not. A failed conversion
    // yields 0, which could pass here, hence the test of ok as well.
    const bool inRange = kind.value == Value::Seconds ? value >= 0
                       : kind.value == Value::Block   ? value >= 0 && value <= 4
                                                      : value >= 1;
    if (!ok || !inRange)
        throw KelvraError(QStringLiteral("Bad value in fault \"%1\"").arg(whole));
    return value;
}

} // namespace

SimFaults parseFaults(const QStringList &names)
{
    // Different faults add up; of two values for the same fault the later one stays, so
    // "fail-at=3" and then "fail-at=5" leaves 5.
    SimFaults faults;
    for (const QString &whole : names) {
        const QString name = whole.section(QLatin1Char('='), 0, 0);
        const bool hasValue = whole.contains(QLatin1Char('='));
        const auto kind = std::find_if(faultKinds().cbegin(), faultKinds().cend(),
                                       [&](const FaultKind &k) { return name == QLatin1String(k.name); });
        if (kind == faultKinds().cend())
            throw KelvraError(QStringLiteral("Unknown fault \"%1\"").arg(whole));
        // Refuses both "silent=1" and a bare "fail-at", the latter with the form to use,
        // "fail-at=N".
        if (hasValue != (kind->value != Value::None))
            throw KelvraError(kind->value == Value::None
                                  ? QStringLiteral("Fault \"%1\" takes no value").arg(name)
                                  : QStringLiteral("Fault \"%1\" needs a value: %1=%2")
                                        .arg(name, QLatin1String(valueName(kind->value))));
        // The value is all that follows the first "=", so "fail-at=3=4" hands on "3=4" and is
        // refused as no number.
        kind->apply(faults, hasValue ? readValue(*kind, whole.section(QLatin1Char('='), 1), whole) : 0);
    }
    return faults;
}

QString faultHelp()
{
    QString text;
    for (const FaultKind &kind : faultKinds()) {
        QString name = QLatin1String(kind.name);
        if (kind.value != Value::None)
            name += QLatin1Char('=') + QLatin1String(valueName(kind.value));
        // The negative width pads on the right: "fail-at=N" has 9 characters and gets 11 spaces,
        // which lines the descriptions up.
        text += QStringLiteral("  %1%2\n").arg(name, -20).arg(QLatin1String(kind.help));
    }
    return text;
}

#include "base/optionwords.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

const QString endOfOptions = QStringLiteral("--");

std::optional<QCommandLineOption> optionNamed(const QList<QCommandLineOption> &options, const QString &name)
{
    const auto found = std::find_if(options.begin(), options.end(), [&](const QCommandLineOption &option) {
        return option.names().contains(name);
    });
    return found == options.end() ? std::nullopt : std::optional(*found);
}

bool takesValue(const QList<QCommandLineOption> &options, const QString &name)
{
    const auto option = optionNamed(options, name);
    return option && !option->valueName().isEmpty();
}

// The word after its dashes, without an attached "=value".
QString optionName(const QString &argument)
{
    return QStringView(argument).mid(argument.startsWith(endOfOptions) ? 2 : 1).toString().section(QLatin1Char('='), 0, 0);
}

// "-qv" as {"-q", "-v"}, "-ob.hex" as {"-o", "b.hex"}; nothing when a letter
// is no short option. `valueNext` says that the next word is the last
// option's value.
std::optional<QStringList> shortOptionsApart(const QString &word, const QList<QCommandLineOption> &options,
                                             bool &valueNext)
{
    QStringList apart;
    for (qsizetype letter = 1; letter < word.size(); ++letter) {
        const QString name = word.at(letter);
        if (!optionNamed(options, name))
            return std::nullopt;
        apart.append(QLatin1Char('-') + name);
        if (takesValue(options, name)) {
            const QString value = word.mid(letter + 1);
            if (value.isEmpty())
                valueNext = true;
            else
                apart.append(value);
            break;
        }
    }
    return apart;
}

// Optimal string alignment distance: insertions, deletions, substitutions
// and swaps of two neighbours ("progarm").
qsizetype editDistance(QStringView a, QStringView b)
{
    std::vector<std::vector<qsizetype>> d(a.size() + 1, std::vector<qsizetype>(b.size() + 1));
    for (qsizetype i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (qsizetype j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

QStringView withoutDashes(const QString &name)
{
    qsizetype start = 0;
    while (start < name.size() && name.at(start) == QLatin1Char('-'))
        ++start;
    return QStringView(name).mid(start);
}

} // namespace

QStringList withShortOptionsApart(const QStringList &arguments, const QList<QCommandLineOption> &options)
{
    QStringList result = arguments.mid(0, 1);
    bool valueNext = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (valueNext || argument == endOfOptions || !argument.startsWith(QLatin1Char('-'))
            || argument.size() < 2) {
            result.append(argument);
            if (argument == endOfOptions && !valueNext)
                return result + arguments.mid(i + 1);
            valueNext = false;
            continue;
        }
        const QString name = optionName(argument);
        const bool whole = argument.startsWith(endOfOptions) || argument.contains(QLatin1Char('='))
            || optionNamed(options, name);
        if (whole) {
            result.append(argument);
            valueNext = !argument.contains(QLatin1Char('=')) && takesValue(options, name);
            continue;
        }
        const std::optional<QStringList> apart = shortOptionsApart(argument, options, valueNext);
        result += apart.value_or(QStringList{argument});
    }
    return result;
}

QString dashedName(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : endOfOptions) + name;
}

QString optionAsTyped(const QStringList &arguments, const QString &name)
{
    for (const QString &argument : arguments.mid(1)) {
        if (argument == endOfOptions)
            break;
        if (argument.startsWith(QLatin1Char('-')) && optionName(argument) == name)
            return argument.section(QLatin1Char('='), 0, 0);
    }
    return dashedName(name);
}

QString nearestSuggestion(const QString &word, const QStringList &candidates)
{
    const QStringView typed = withoutDashes(word);
    const qsizetype farthest = std::min<qsizetype>(2, typed.size() - 1);
    qsizetype nearest = farthest;
    QStringList shown;
    for (const QString &candidate : candidates) {
        const QStringView name = withoutDashes(candidate);
        // A letter is too short to be near a word; a name that the word
        // begins ("--ver") is nearer than two changes.
        if (name.size() == 1 && typed.size() > 1)
            continue;
        const qsizetype distance =
            typed.size() >= 3 && name.startsWith(typed) ? 1 : editDistance(typed, name);
        if (distance > farthest || distance > nearest)
            continue;
        if (distance < nearest)
            shown.clear();
        nearest = distance;
        shown.append(QLatin1Char('\'') + candidate + QLatin1Char('\''));
    }
    if (shown.isEmpty())
        return {};
    return QStringLiteral(" Did you mean %1?").arg(shown.join(QStringLiteral(" or ")));
}

QStringList dashedNames(const QList<QCommandLineOption> &options)
{
    QStringList names;
    for (const QCommandLineOption &option : options) {
        for (const QString &name : option.names())
            names.append(dashedName(name));
    }
    return names;
}

QString parseErrorText(const QCommandLineParser &parser, const QStringList &arguments,
                       const QStringList &candidates)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.isEmpty())
        return parser.errorText();
    const QString typed = optionAsTyped(arguments, unknown.first());
    return QStringLiteral("Unknown option '%1'.").arg(typed) + nearestSuggestion(typed, candidates);
}

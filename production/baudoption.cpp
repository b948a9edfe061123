#include "production/baudoption.h"

#include "base/feedback.h"
#include "production/joberror.h"
#include "production/jobexit.h"
#include "protocol/answeringrate.h"
#include "protocol/seriallink.h"
#include "transport/linesettings.h"

#include <QStringList>

namespace {

const int ispBaud = ispBaudRate();
// Three times the part's own rate: an 11.0592 MHz board times it exactly, and
// common adapters and cables carry it.
constexpr int automaticFirst = 57600;

QString rateList()
{
    QStringList rates;
    for (const int rate : LineSettings::standardRates)
        rates << QString::number(rate);
    return rates.join(QStringLiteral(", "));
}

} // namespace

QList<int> BaudOption::ratesToTry(const QString &value)
{
    // The faster rate comes first because the order of the list is the order of preference in
    // settle().
    if (value == automatic)
        return {automaticFirst, ispBaud};
    bool isNumber = false;
    const int rate = value.toInt(&isNumber);
    // A number outside standardRates is refused just as a text is.
    if (!isNumber || !LineSettings::standardRates.contains(rate))
        throw JobError(JobExit::usage, QStringLiteral("--baud takes one of %1 or auto, not '%2'.")
                                           .arg(rateList(), value));
    return {rate};
}

void BaudOption::settle(SerialLink &link, LinePort &port, Feedback &feedback, const QList<int> &rates)
{
    // With ispBaud as the sole rate nothing is tried or reported here. The automatic pair also
    // holds ispBaud but differs from this list, so it goes on to the search.
    if (rates == QList<int>{ispBaud})
        return;
    const std::optional<int> answered = findAnsweringRate(link, port, feedback, rates);
    // A rate given by the user has no fallback: it answers, and the job goes on without a status
    // line, or the job fails.
    if (rates.size() == 1) {
        if (!answered)
            throw JobError(JobExit::failed,
                           QStringLiteral("The part did not answer \"U\" at %1 baud; its oscillator may not "
                                          "time that rate. Try --baud %2.")
                               .arg(rates.first())
                               .arg(ispBaud));
        return;
    }
    // An empty optional compares unequal to any rate, so a search without an answer passes this
    // test and the next and reaches the final throw.
    if (answered == rates.first()) {
        feedback.status(QStringLiteral("Using %1 baud.").arg(*answered));
        return;
    }
    if (answered) {
        feedback.status(QStringLiteral("The part did not answer \"U\" at %1 baud; using %2 baud.")
                            .arg(rates.first())
                            .arg(*answered));
        return;
    }
    // A boot loader that measures the rate only once after a reset keeps the
    // one tried first, and answers no other until it is reset.
    throw JobError(JobExit::failed,
                   QStringLiteral("The part did not answer \"U\" at %1 baud, nor at %2 baud after it. "
                                  "A part that keeps the first rate it measured needs a reset: reset "
                                  "the part and run again with --baud %3.")
                       .arg(rates.first())
                       .arg(rates.last())
                       .arg(ispBaud));
}

#include "protocol/hexio.h"

#include "base/devicetext.h"
#include "base/hexformat.h"
#include "base/kelvraerror.h"
#include "protocol/seriallink.h"

#include <QList>

QString HEXIO(SerialLink &link, int RT, int ff, int ss, int dd, QString &rr)
{
    try {
        QList<int> data;
        for (const int byte : {ff, ss, dd}) {
            if (byte != -1)
                data.append(byte);
        }
        const QString record = buildRecord(RT, 0, data);
        link.write(record);

        const QString echo = link.ReadPort(int(record.size()));
        if (echo.isEmpty())
            return QStringLiteral("Comm Timeout. No Echo from Part.");
        if (echo != record)
            return QStringLiteral("Invalid Echo->") + escapedDeviceText(echo);

        if (!rr.isEmpty()) {
            rr = link.ReadPort(2);
            // The data byte comes as two hex digits. Anything else (nothing, a
            // "." in its place, a line end) is no byte, and must not pass for
            // 00h and its "." be taken as the read's success.
            if (rr.size() != 2 || hexDigitValue(rr.at(0)) < 0 || hexDigitValue(rr.at(1)) < 0)
                return QStringLiteral("Function Failed.");
        }
        if (link.ReadPort(1) != QLatin1String("."))
            return QStringLiteral("Function Failed.");

        letEventsRun();
        link.ReadPort(0); // the line end; its absence is no failure
        return QStringLiteral("OK");
    } catch (const KelvraError &error) {
        return error.message();
    }
}

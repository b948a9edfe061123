#pragma once

#include "tests/support/simulatedpart.h"

#include <QTest>

// A simulated part with the host's side of the line open on its pty, read
// character by character as the boot loader answers.
struct SimLine : SimulatedPart
{
    using SimulatedPart::SimulatedPart;

    // Sends text and takes exactly `count` characters of the answer (empty on time-out).
    QString exchange(const QString &text, int count)
    {
        link.write(text);
        return link.ReadPort(count);
    }
    // Everything still arriving until the line has been quiet for 150 ms.
    QString rest()
    {
        QString text;
        for (int quiet = 0; quiet < 3;) {
            QTest::qWait(50);
            port.setReadLength(0);
            const QString got = port.bytesWaiting() > 0 ? QString::fromLatin1(port.read()) : QString();
            text += got;
            quiet = got.isEmpty() ? quiet + 1 : 0;
        }
        return text;
    }
    // The whole answer to `text`: what arrives until the line goes quiet.
    QString reply(const QString &text)
    {
        link.write(text);
        return rest();
    }
};

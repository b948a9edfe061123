/*
 * Feeds hand-written byte streams to the telnet layer in memory and compares what comes out, so no
 * server or socket is needed. Incoming bytes go through a Reader, which appends plain data to a
 * buffer and hands commands to a callback. Outgoing bytes are checked as complete frames, and a
 * peer's commands are played to an Options object whose answers are joined into one string. The
 * tests are table driven: a function ending in _data fills the rows for its namesake.
 */
#include "transport/telnet.h"

#include <QTest>

using Telnet::Command;

namespace {

// Takes ints because 255 does not fit a signed char and could not stand in a braced list of them;
// the cast below keeps the low eight bits, so 255 becomes the byte FF.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int value : values)
        out.append(char(value));
    return out;
}

} // namespace

// The telnet framing the client reads and writes: the data apart from the
// commands wherever a read splits them, IAC doubled both ways, and option
// answers that agree once and never loop.
class TestTelnet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readerSeparatesDataAndCommands_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<Command>>("commands");
        // Where each command came: the data before it, as the reader hands it over.
        QTest::addColumn<QList<QByteArray>>("dataBefore");

        QTest::newRow("data only") << QByteArray(":0100.\r\n") << QByteArray(":0100.\r\n") << QList<Command>{}
                                   << QList<QByteArray>{};
        QTest::newRow("a doubled IAC is one data byte")
            << bytes({'A', 255, 255, 'B'}) << bytes({'A', 255, 'B'}) << QList<Command>{} << QList<QByteArray>{};
        QTest::newRow("an option between data")
            << bytes({'A', 255, 253, 44, 'B'}) << QByteArray("AB") << QList<Command>{{253, 44, {}}}
            << QList<QByteArray>{"A"};
        // 44 is taken as the option, the pair 255 255 shrinks to one 255, and 255 240 ends the
        // block, so the command carries 101, 0, 0, 255. The one empty entry says that no data came
        // before it.
        QTest::newRow("a subnegotiation with a doubled IAC in it")
            << bytes({255, 250, 44, 101, 0, 0, 255, 255, 255, 240, 'U'}) << QByteArray("U")
            << QList<Command>{{250, 44, bytes({101, 0, 0, 255})}} << QList<QByteArray>{""};
        QTest::newRow("go-ahead and no-operation carry nothing")
            << bytes({'A', 255, 249, 255, 241, 'B'}) << QByteArray("AB") << QList<Command>{} << QList<QByteArray>{};
        // The command has to be reported at its place in the stream, with "old" already delivered
        // and "new" not yet, or the caller could not tell stale data from fresh.
        QTest::newRow("a purge answer after stale data")
            << bytes({'o', 'l', 'd', 255, 250, 44, 112, 1, 255, 240, 'n', 'e', 'w'}) << QByteArray("oldnew")
            << QList<Command>{{250, 44, bytes({112, 1})}} << QList<QByteArray>{"old"};
    }
    void readerSeparatesDataAndCommands()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QByteArray, data);
        QFETCH(QList<Command>, commands);
        QFETCH(QList<QByteArray>, dataBefore);
        // Every split of the stream into two reads gives the same.
        for (qsizetype split = 0; split <= stream.size(); ++split) {
            // A new reader for each split, since it has to remember a half-read command from one
            // take to the next. Splits at 0 and at the full size also give it an empty read.
            Telnet::Reader reader;
            QByteArray received;
            QList<Command> seen;
            QList<QByteArray> before;
            // Holds received by reference and copies it at the moment of the call, which shows
            // whether the data ahead of a command was appended first.
            const auto onCommand = [&](const Command &command) {
                seen.append(command);
                before.append(received);
            };
            reader.take(stream.left(split), received, onCommand);
            reader.take(stream.mid(split), received, onCommand);
            QCOMPARE(received, data);
            QCOMPARE(seen, commands);
            QCOMPARE(before, dataBefore);
        }
    }

    void outgoingIacIsDoubled()
    {
        QCOMPARE(Telnet::escaped(bytes({'A', 255, 'B', 255})), bytes({'A', 255, 255, 'B', 255, 255}));
        // A rate whose bytes hold an IAC: 0x0000FF00 is 65280 baud.
        QCOMPARE(Telnet::comPortCommand(Telnet::ComPort::SetBaudRate, Telnet::baudRateValue(65280)),
                 bytes({255, 250, 44, 1, 0, 0, 255, 255, 0, 255, 240}));
    }

    // ser2net's greeting, and the answers the client owes it.
    void optionsAgreeOnceAndRefuseTheRest_data()
    {
        QTest::addColumn<QList<Command>>("peer");
        QTest::addColumn<QByteArray>("answers");
        QTest::addColumn<int>("agreement");
        const int will = 251, wont = 252, doOption = 253, dont = 254;
        // The column is declared as int, and a row's values must have exactly the type of their
        // column.
        const auto agreement = [](Telnet::Options::Agreement state) { return int(state); };

        // WILL and DO for 3, 0 and 44 only confirm what the client requested, so they get no
        // answer. WILL 1 was not asked for and is refused; DONT 1 concerns something already off.
        QTest::newRow("ser2net's greeting")
            << QList<Command>{{will, 3, {}}, {doOption, 3, {}}, {will, 1, {}}, {dont, 1, {}},
                              {doOption, 0, {}}, {will, 0, {}}, {doOption, 44, {}}}
            << bytes({255, dont, 1}) << agreement(Telnet::Options::Agreement::Agreed);
        QTest::newRow("COM port control refused")
            << QList<Command>{{dont, 44, {}}} << bytes({255, wont, 44}) << agreement(Telnet::Options::Agreement::Refused);
        QTest::newRow("an unknown option asked for")
            << QList<Command>{{doOption, 24, {}}} << bytes({255, wont, 24})
            << agreement(Telnet::Options::Agreement::Pending);
        // WONT 0 takes back a requested option and is acknowledged with DONT 0, the first WILL 0
        // is accepted with DO 0, and the second changes nothing and stays unanswered.
        QTest::newRow("binary withdrawn and offered again")
            << QList<Command>{{wont, 0, {}}, {will, 0, {}}, {will, 0, {}}} << bytes({255, dont, 0, 255, doOption, 0})
            << agreement(Telnet::Options::Agreement::Pending);
    }
    void optionsAgreeOnceAndRefuseTheRest()
    {
        QFETCH(QList<Command>, peer);
        QFETCH(QByteArray, answers);
        QFETCH(int, agreement);
        Telnet::Options options;
        // The opening requests are WILL 44, WILL and DO 0, WILL and DO 3; the expected answers
        // rest on these having been asked for.
        QCOMPARE(options.request(), bytes({255, 251, 44, 255, 251, 0, 255, 253, 0, 255, 251, 3, 255, 253, 3}));
        QByteArray answered;
        for (const Command &command : peer)
            answered += options.answer(command);
        QCOMPARE(answered, answers);
        QCOMPARE(int(options.comPortControl()), agreement);
    }
};

QTEST_GUILESS_MAIN(TestTelnet)
#include "tst_telnet.moc"

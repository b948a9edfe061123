// What kelvra-cli says when a port does not open: missing, in use or not
// permitted, each with the path the user gave. The ports are the simulator's
// real ptys, held, locked or closed to the user as a real adapter would be.
#include "tests/support/cliprocess.h"
#include "transport/portdiagnosis.h"
#include "transport/serialport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList info = {QStringLiteral("--osc"), QStringLiteral("11.0592"), QStringLiteral("info")};

// A process id that no process has: that of a program that has ended.
qint64 endedProcess()
{
    QProcess done;
    done.start(QStringLiteral("true"));
    done.waitForStarted();
    const qint64 pid = done.processId();
    done.waitForFinished();
    return pid;
}

// A lock file as minicom and uucp write them: the process id, right-aligned.
void writeLockFile(const QString &path, qint64 pid)
{
    QFile lock(path);
    if (!lock.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    lock.write(QByteArray::number(pid).rightJustified(10) + '\n');
}

// The lock file Qt and minicom take for the pty.
QString systemLockFile(const QString &pty)
{
    return lockFilePaths(pty, systemLockDirectories()).first();
}

} // namespace

class TestPortOpen : public QObject
{
    Q_OBJECT

private:
    // kelvra-cli on the port, as a user who is not root: root opens what
    // ordinary users may not, and ignores the exclusive flag.
    CliRun asUser(const QString &port)
    {
        const QStringList arguments = QStringList{QStringLiteral("--port"), port} + info;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        QProcess process;
        process.setProcessEnvironment(env);
        if (::geteuid() == 0)
            process.start(QStringLiteral("setpriv"),
                          QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                      builtProgram(QStringLiteral("kelvra-cli"))}
                              + arguments);
        else
            process.start(builtProgram(QStringLiteral("kelvra-cli")), arguments);
        process.closeWriteChannel();
        if (!process.waitForFinished(60'000))
            return {-1, {}, QStringLiteral("did not finish")};
        return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
                QString::fromLocal8Bit(process.readAllStandardError())};
    }

    QTemporaryDir config;

private Q_SLOTS:
    void initTestCase()
    {
        // The unprivileged user writes its settings here too.
        QVERIFY(QFile::setPermissions(config.path(), QFileDevice::Permissions(0x7777)));
    }

    void missingDeviceListsThePortsThereAre()
    {
        const QString missing = QStringLiteral("/dev/kelvra-no-such-port");
        const CliRun run = runCli(QStringList{QStringLiteral("--port"), missing} + info);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(missing + QStringLiteral(" does not exist")), qPrintable(run.err));
        for (const QString &port : systemSerialPorts())
            QVERIFY2(run.err.contains(port), qPrintable(run.err));
    }

    // This process holds the pty as kelvra would: Qt's lock file and the
    // kernel's exclusive flag.
    void portHeldByAnotherKelvra()
    {
        const BuiltSim sim({});
        SerialPort holder;
        holder.setPortName(sim.port());
        holder.open();

        const CliRun run = runCli(QStringList{QStringLiteral("--port"), sim.port()} + info);
        QCOMPARE(run.exitCode, 1);
        const QString expected = QStringLiteral("%1 is in use by process %2 (tst_portopen), as its lock file")
                                     .arg(sim.port())
                                     .arg(QCoreApplication::applicationPid());
        QVERIFY2(run.err.contains(expected), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("ermission")), qPrintable(run.err));
    }

    // The device is held, not the name: another name for a port in use finds
    // it in use, even for root, whom the exclusive flag does not stop.
    void portHeldUnderAnotherName_data()
    {
        QTest::addColumn<bool>("asKelvra");
        QTest::newRow("by Kelvra, through a link") << true;
        QTest::newRow("by an advisory lock alone") << false;
    }
    void portHeldUnderAnotherName()
    {
        QFETCH(bool, asKelvra);
        const BuiltSim sim({});
        const QString link = QDir(config.path()).filePath(QStringLiteral("held-port"));
        QFile::remove(link);
        QVERIFY(QFile::link(sim.port(), link));
        SerialPort kelvra;
        int fd = -1;
        if (asKelvra) {
            kelvra.setPortName(link);
            kelvra.open();
        } else {
            fd = ::open(QFile::encodeName(sim.port()).constData(), O_RDWR | O_NOCTTY);
            QVERIFY(fd >= 0);
            QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        }

        const CliRun run = runCli(QStringList{QStringLiteral("--port"), sim.port()} + info);
        if (fd >= 0)
            ::close(fd);
        QCOMPARE(run.exitCode, 1);
        const QString expected = QStringLiteral("%1 is in use by process %2 (tst_portopen)")
                                     .arg(sim.port())
                                     .arg(QCoreApplication::applicationPid());
        QVERIFY2(run.err.contains(expected), qPrintable(run.err));
    }

    // Only the exclusive flag, as programs without lock files set it.
    void portKeptExclusive()
    {
        const BuiltSim sim({});
        QVERIFY(QFile::setPermissions(sim.port(), QFileDevice::Permissions(0x6666)));
        const int fd = ::open(QFile::encodeName(sim.port()).constData(), O_RDWR | O_NOCTTY);
        QVERIFY(fd >= 0);
        QCOMPARE(::ioctl(fd, TIOCEXCL), 0);

        const CliRun run = asUser(sim.port());
        ::close(fd);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(sim.port() + QStringLiteral(" is in use")), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("ermission")), qPrintable(run.err));
    }

    // A lock file of a running program that is not Qt's, as minicom's: Qt
    // alone would take the port from it. Its process holds the port only with
    // the device open: a process id named by the lock file of a program that
    // was killed is soon another process's.
    void lockFileOfARunningProgram_data()
    {
        QTest::addColumn<bool>("deviceOpen");
        QTest::newRow("with the device open") << true;
        QTest::newRow("without it: the id was handed out again") << false;
    }
    void lockFileOfARunningProgram()
    {
        QFETCH(bool, deviceOpen);
        const BuiltSim sim({});
        QProcess sleeper;
        if (deviceOpen)
            sleeper.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec sleep 60 <>\"$0\""), sim.port()});
        else
            sleeper.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(sleeper.waitForStarted());
        const qint64 pid = sleeper.processId();
        const QString lock = systemLockFile(sim.port());
        writeLockFile(lock, pid);
        // The shell has opened the device once sleep has taken its place.
        QTRY_COMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).endsWith(QLatin1String("/sleep")), true);

        const CliRun run = runCli(QStringList{QStringLiteral("--port"), sim.port()} + info);
        const bool lockKept = QFile::exists(lock);
        QFile::remove(lock);
        sleeper.kill();
        sleeper.waitForFinished();
        if (!deviceOpen) {
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            QVERIFY(!lockKept);
            return;
        }
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("%1 is in use by process %2 (sleep), as its lock file %3 says")
                                      .arg(sim.port())
                                      .arg(pid)
                                      .arg(lock)),
                 qPrintable(run.err));
    }

    void staleLockFileIsNoReasonToRefuse_data()
    {
        QTest::addColumn<bool>("written");
        QTest::newRow("its process has ended") << true;
        // A program killed between creating its lock file and writing it; Qt
        // itself would hold the device for 30 s.
        QTest::newRow("empty for ten seconds") << false;
    }
    void staleLockFileIsNoReasonToRefuse()
    {
        QFETCH(bool, written);
        const BuiltSim sim({});
        const QString lock = systemLockFile(sim.port());
        if (written) {
            writeLockFile(lock, endedProcess());
        } else {
            QFile empty(lock);
            QVERIFY(empty.open(QIODevice::WriteOnly));
            QVERIFY(empty.setFileTime(QDateTime::currentDateTime().addSecs(-10), QFileDevice::FileModificationTime));
        }

        const CliRun run = runCli(QStringList{QStringLiteral("--port"), sim.port()} + info);
        const bool lockKept = QFile::exists(lock);
        QFile::remove(lock);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("Part Info Read OK.")), qPrintable(run.err));
        QVERIFY(!lockKept);
    }

    // The node's own group is named, read from the path given, even when
    // the path is a link in another group's folder.
    void permissionNamesTheNodesGroup()
    {
        const BuiltSim sim({});
        if (::geteuid() == 0) {
            const group *dialout = ::getgrnam("dialout");
            QVERIFY(dialout);
            QCOMPARE(::chown(QFile::encodeName(sim.port()).constData(), 0, dialout->gr_gid), 0);
            QVERIFY(QFile::setPermissions(sim.port(), QFileDevice::Permissions(0x6600)));
        } else {
            QVERIFY(QFile::setPermissions(sim.port(), QFileDevice::Permissions()));
        }
        const QString group = QFileInfo(sim.port()).group();
        QVERIFY(!group.isEmpty());
        const QString link = QDir(config.path()).filePath(QStringLiteral("usb-Kelvra_Adapter-if00-port0"));
        QVERIFY(QFile::link(sim.port(), link));

        const CliRun run = asUser(link);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("Permission denied for %1: it belongs to the group %2. "
                                                 "Join it with 'sudo usermod -aG %2 $USER'; the new group "
                                                 "applies after you log in again.")
                                      .arg(link, group)),
                 qPrintable(run.err));
    }

    // The texts for what the system told, including what this machine cannot
    // show (a group joined since logging in, a lock file that may not be removed).
    void messages_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("joined");
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("lockFile");
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QString>("expected");
        using S = PortCondition::State;
        QTest::newRow("missing") << int(S::Missing) << "" << false << qint64(0) << "" << ""
                                 << QStringList{"/dev/ttyS0", "/dev/ttyUSB0"}
                                 << "/dev/ttyUSB7 does not exist. The serial ports on this computer are: "
                                    "/dev/ttyS0, /dev/ttyUSB0.";
        QTest::newRow("missing, no ports") << int(S::Missing) << "" << false << qint64(0) << "" << ""
                                           << QStringList{}
                                           << "/dev/ttyUSB7 does not exist, and this computer has no serial "
                                              "ports. Is the adapter plugged in?";
        QTest::newRow("group joined since login")
            << int(S::PermissionDenied) << "uucp" << true << qint64(0) << "" << "" << QStringList{}
            << "Permission denied for /dev/ttyUSB7: it belongs to the group uucp, which your account joined "
               "after this session began. The new group applies after you log in again.";
        QTest::newRow("root's own") << int(S::PermissionDenied) << "root" << false << qint64(0) << "" << ""
                                    << QStringList{} << "udev rule";
        QTest::newRow("exclusive, holder unseen")
            << int(S::InUse) << "" << false << qint64(0) << "" << "" << QStringList{}
            << "/dev/ttyUSB7 is in use: another program has it open exclusively. Close that program, or "
               "choose another port.";
        QTest::newRow("lock file that may not be removed")
            << int(S::StaleLock) << "" << false << qint64(4321) << "" << "/var/lock/LCK..ttyUSB7"
            << QStringList{}
            << "/dev/ttyUSB7 is locked by /var/lock/LCK..ttyUSB7, which process 4321 left behind when it "
               "ended, and this user may not remove it. Remove it with 'sudo rm /var/lock/LCK..ttyUSB7'.";
        QTest::newRow("anything else") << int(S::Failed) << "" << false << qint64(0) << "" << ""
                                       << QStringList{} << "/dev/ttyUSB7: Inappropriate ioctl for device";
    }
    void messages()
    {
        QFETCH(int, state);
        QFETCH(QString, group);
        QFETCH(bool, joined);
        QFETCH(qint64, pid);
        QFETCH(QString, program);
        QFETCH(QString, lockFile);
        QFETCH(QStringList, ports);
        QFETCH(QString, expected);
        PortCondition condition{PortCondition::State(state), group, joined};
        if (pid)
            condition.holder = PortHolder{pid, program};
        condition.lockFile = lockFile;
        const QString text = portConditionText(QStringLiteral("/dev/ttyUSB7"), condition, ports,
                                               QStringLiteral("Inappropriate ioctl for device"));
        QVERIFY2(text.contains(expected), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestPortOpen)
#include "tst_portopen.moc"

#include "production/fixturefolder.h"

#include "base/filename.h"
#include "production/linestatefolder.h"
#include "production/productionjob.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

const QByteArray passedWord = "passed";
const QByteArray failedWord = "failed";

} // namespace

bool FixtureFolder::open(QString &error) const
{
    if (QDir().mkpath(m_path))
        return true;
    error = QStringLiteral("Cannot make the folder %1 for the fixtures' states").arg(FileName::shown(m_path));
    return false;
}

QString FixtureFolder::fileOf(const QString &device) const
{
    // Any device path, or HOST:PORT, as a plain file name.
    const QByteArray hash = QCryptographicHash::hash(FileName::toBytes(device), QCryptographicHash::Sha1).toHex();
    return QDir(m_path).filePath(QString::fromLatin1(hash));
}

std::optional<FixtureState> FixtureFolder::load(const QString &device) const
{
    QFile file(fileOf(device));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "passed DEVICE": the device after the word tells a person which port it is.
    const QByteArray word = file.readLine().split(' ').value(0).trimmed();
    if (word != passedWord && word != failedWord)
        return std::nullopt;
    return FixtureState::done(word == passedWord);
}

void FixtureFolder::store(const QString &device, const FixtureState &state) const
{
    const QString name = fileOf(device);
    if (!state.done()) {
        QFile::remove(name);
        return;
    }
    // A state that cannot be kept costs the protection after a restart only;
    // the run itself goes on with the state it has in memory.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write((*state.lastPassed() ? passedWord : failedWord) + ' ' + FileName::toBytes(device) + '\n');
    file.commit();
}

QString fixtureFolderOf(const SerialSettings &serial)
{
    if (!serial.file.isEmpty())
        return serial.file + QStringLiteral(".fixtures");
    // A line's counter has no file on this machine: its fixtures are kept in
    // the user's state folder, by the counter's name.
    return QDir(lineStateFolder()).filePath(QStringLiteral("%1.fixtures").arg(lineStateName(serial.counter)));
}

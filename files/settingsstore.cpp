#include "files/settingsstore.h"

#include "base/filename.h"
#include "files/initexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace {

QString encodingName(QStringConverter::Encoding encoding)
{
    const QString name = QString::fromLatin1(QStringConverter::nameForEncoding(encoding));
    return encoding == QStringConverter::Utf8 ? name + QStringLiteral(" with a byte order mark") : name;
}

QString userFileName()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Kelvra/Kelvra.conf"));
}

QString key(const QString &section, const QString &name)
{
    return section + QLatin1Char('/') + name;
}

// A comment line, which QSettings drops when it writes the file.
bool holdsComment(const QByteArray &content)
{
    const QList<QByteArray> lines = content.split('\n');
    return std::any_of(lines.begin(), lines.end(), [](const QByteArray &line) {
        const QByteArray text = line.trimmed();
        return text.startsWith(';') || text.startsWith('#');
    });
}

} // namespace

SettingsStore::SettingsStore() : m_fileName(userFileName())
{
    open();
}

SettingsStore::SettingsStore(const QString &iniFile) : m_fileName(iniFile)
{
    open();
}

SettingsStore::~SettingsStore() = default;

// The file is looked at before QSettings opens it: QSettings would wait for
// ever on a FIFO, and replace a file it could not read.
void SettingsStore::open()
{
    const QString shownName = FileName::shown(m_fileName);
    QByteArray content;
    const QFileInfo info(m_fileName);
    if (info.exists()) {
        if (!info.isFile()) {
            m_problem = QStringLiteral("The settings file %1 is not a regular file; Kelvra neither "
                                       "reads nor writes it.")
                            .arg(shownName);
            return;
        }
        QFile file(m_fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            m_problem = QStringLiteral("The settings file %1 cannot be read (%2); Kelvra leaves it "
                                       "as it is.")
                            .arg(shownName, file.errorString());
            return;
        }
        content = file.readAll();
    }
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(content)) {
        // An editor's "Unicode" (UTF-16 with a byte order mark), which QSettings
        // cannot read, or UTF-8 with a mark, which it reads but calls a format
        // error; it would write a file of its own over either.
        if (!decodeToUtf8(content, *marked))
            return;
    }
    m_texts = std::make_unique<IniTexts>(content);
    if (!m_texts->errorString().isEmpty()) {
        m_problem = QStringLiteral("The settings file %1 cannot be read (%2); Kelvra leaves it as it is.")
                        .arg(shownName, m_texts->errorString());
        return;
    }
    m_keysRead = m_texts->settings().allKeys();
    if (m_texts->settings().status() == QSettings::FormatError) {
        m_problem = QStringLiteral("The settings file %1 has lines that are not in INI form; Kelvra "
                                   "reads what it can and does not write it.")
                        .arg(shownName);
    }
    m_heldComments = holdsComment(content);
    if (isWritable())
        m_settings = std::make_unique<QSettings>(m_fileName, QSettings::IniFormat);
}

// The file is read from its text in UTF-8; the file itself is never written.
bool SettingsStore::decodeToUtf8(QByteArray &content, QStringConverter::Encoding encoding)
{
    QStringDecoder decode(encoding); // the byte order mark is left out
    content = QString(decode(content)).toUtf8();
    if (decode.hasError()) {
        m_problem = QStringLiteral("The settings file %1 is not UTF-8 and cannot be read as %2; Kelvra "
                                   "leaves it as it is.")
                        .arg(FileName::shown(m_fileName), encodingName(encoding));
        return false;
    }
    m_problem = QStringLiteral("The settings file %1 is saved as %2; Kelvra reads it and leaves it as "
                               "it is, since it writes settings only as UTF-8 without a byte order "
                               "mark.")
                    .arg(FileName::shown(m_fileName), encodingName(encoding));
    return true;
}

QString SettingsStore::read(const QString &application, const QString &section,
                            const QString &name) const
{
    Q_UNUSED(application)
    if (m_textsWritten)
        return m_settings->value(key(section, name)).toString();
    return m_texts ? m_texts->text(key(section, name)) : QString();
}

void SettingsStore::write(const QString &application, const QString &section, const QString &name,
                          const QString &value)
{
    Q_UNUSED(application)
    if (!isWritable())
        return;
    // QSettings rewrites the whole file from what it read: the texts it reads
    // otherwise (a list, a rectangle, a text cut at a ";") go in first, as
    // texts, so that they read back unchanged.
    if (!m_textsWritten) {
        for (const QString &kept : std::as_const(m_keysRead)) {
            const QString text = m_texts->text(kept);
            const QVariant value = m_settings->value(kept);
            if (value.typeId() != QMetaType::QString || value.toString() != text)
                m_settings->setValue(kept, text);
        }
        m_textsWritten = true;
    }
    m_settings->setValue(key(section, name), value);
}

bool SettingsStore::hasSection(const QString &application, const QString &section) const
{
    Q_UNUSED(application)
    if (m_textsWritten)
        return m_settings->childGroups().contains(section);
    return m_texts && m_texts->settings().childGroups().contains(section);
}

bool SettingsStore::heldMoreThan(const QString &application, const QString &section) const
{
    Q_UNUSED(application)
    const QString prefix = section + QLatin1Char('/');
    return m_heldComments || std::any_of(m_keysRead.begin(), m_keysRead.end(), [&](const QString &key) {
               return !key.startsWith(prefix);
           });
}

bool SettingsStore::sync()
{
    if (!isWritable())
        return false;
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

bool SettingsStore::keepBackup(QString &error) const
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray content = file.readAll();
    QSaveFile backup(backupFileName());
    if (!backup.open(QIODevice::WriteOnly) || backup.write(content) != content.size()
        || !backup.commit()) {
        error = backup.errorString();
        return false;
    }
    return true;
}

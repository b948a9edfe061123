#include "platform/settingsstore.h"

#include "platform/filename.h"
#include "platform/initexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>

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

// A value in the file's own notation, which QSettings decodes: quoted, an
// escape, or a typed value such as "@@" for a text that begins with "@".
bool usesNotation(const QString &asWritten)
{
    return asWritten.startsWith(QLatin1Char('"')) || asWritten.startsWith(QLatin1Char('@'))
        || asWritten.contains(QLatin1Char('\\'));
}

// The text of what QSettings read; a list (commas outside quotes) is joined
// again. Anything else, a rectangle or an invalid value, has no text.
std::optional<QString> decodedText(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return std::nullopt;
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
        if (!openAsUtf8(content, *marked))
            return;
    } else {
        m_settings = std::make_unique<QSettings>(m_fileName, QSettings::IniFormat);
    }
    // QSettings parses on the first look at a key; until then its status says nothing.
    m_keysRead = m_settings->allKeys();
    if (m_settings->status() == QSettings::FormatError) {
        m_problem = QStringLiteral("The settings file %1 has lines that are not in INI form; Kelvra "
                                   "reads what it can and does not write it.")
                        .arg(shownName);
    }
    m_heldComments = holdsComment(content);
    keepTextsAsWritten(content);
}

// The file's text is read from a UTF-8 copy; the file itself is never written.
bool SettingsStore::openAsUtf8(QByteArray &content, QStringConverter::Encoding encoding)
{
    QStringDecoder decode(encoding); // the byte order mark is left out
    content = QString(decode(content)).toUtf8();
    m_utf8Copy = std::make_unique<QTemporaryFile>();
    if (decode.hasError() || !m_utf8Copy->open() || m_utf8Copy->write(content) != content.size()
        || !m_utf8Copy->flush()) {
        m_problem = QStringLiteral("The settings file %1 is not UTF-8 and cannot be read as %2; Kelvra "
                                   "leaves it as it is.")
                        .arg(FileName::shown(m_fileName), encodingName(encoding));
        return false;
    }
    m_settings = std::make_unique<QSettings>(m_utf8Copy->fileName(), QSettings::IniFormat);
    m_problem = QStringLiteral("The settings file %1 is saved as %2; Kelvra reads it and leaves it as "
                               "it is, since it writes settings only as UTF-8 without a byte order "
                               "mark.")
                    .arg(FileName::shown(m_fileName), encodingName(encoding));
    return true;
}

void SettingsStore::keepTextsAsWritten(const QByteArray &content)
{
    const QHash<QString, QString> lines = iniTextsAsWritten(content);
    for (auto line = lines.begin(); line != lines.end(); ++line) {
        if (!m_settings->contains(line.key()))
            continue; // a line inside a value that QSettings continued
        const QVariant value = m_settings->value(line.key());
        const std::optional<QString> decoded = decodedText(value);
        const QString text = usesNotation(line.value()) && decoded ? *decoded : line.value();
        if (value.typeId() != QMetaType::QString || value.toString() != text)
            m_asWritten.insert(line.key(), text);
    }
}

QString SettingsStore::read(const QString &application, const QString &section,
                            const QString &name) const
{
    Q_UNUSED(application)
    if (!m_settings)
        return {};
    const QString path = key(section, name);
    if (const auto kept = m_asWritten.constFind(path); kept != m_asWritten.cend())
        return *kept;
    return decodedText(m_settings->value(path)).value_or(QString());
}

void SettingsStore::write(const QString &application, const QString &section, const QString &name,
                          const QString &value)
{
    Q_UNUSED(application)
    if (!isWritable())
        return;
    // QSettings rewrites the whole file from what it read: the texts it could
    // not give back whole go in first, as texts, so that they read back unchanged.
    for (auto kept = m_asWritten.cbegin(); kept != m_asWritten.cend(); ++kept)
        m_settings->setValue(kept.key(), kept.value());
    m_asWritten.clear();
    m_settings->setValue(key(section, name), value);
}

bool SettingsStore::hasSection(const QString &application, const QString &section) const
{
    Q_UNUSED(application)
    return m_settings && m_settings->childGroups().contains(section);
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

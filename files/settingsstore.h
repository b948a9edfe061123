#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringConverter>

#include <memory>

class IniTexts;
class QSettings;

// The persistent settings store: text values addressed by application, section
// and key, in one INI file read once and written through one QSettings for the
// store's lifetime. On Linux the user's file is
// $XDG_CONFIG_HOME/Kelvra/Kelvra.conf; a key that does not exist reads as "".
//
// A text reads back as it stands on its line, blanks at its ends left out:
// commas, semicolons and quotes inside it are part of it. Only a text in the
// file's own notation (beginning with a double quote or an @, or holding a
// backslash escape) is decoded, as QSettings writes it; a list there is joined
// with ", ". Writing keeps every other text of the file as it read.
//
// The file must be a regular file that can be read, in INI form, in UTF-8.
// Otherwise problem() says why, and the store is never written (nor read,
// unless it is only partly in INI form, or UTF-16 or UTF-8 with a byte order
// mark, which is read as what it is).
class SettingsStore
{
public:
    // The user's store.
    SettingsStore();
    // A store in one INI file named by full path, for tests and tools.
    explicit SettingsStore(const QString &iniFile);
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // Every Kelvra program uses application "Kelvra"; the store is its file.
    QString read(const QString &application, const QString &section, const QString &key) const;
    void write(const QString &application, const QString &section, const QString &key,
               const QString &value);
    // Whether the section exists at all (used to write defaults only once).
    bool hasSection(const QString &application, const QString &section) const;
    // Whether the file held anything besides that section when it was read:
    // another key, or a comment, which QSettings does not write back.
    bool heldMoreThan(const QString &application, const QString &section) const;

    // Writes what was changed to the file now, in one write; false when that failed.
    bool sync();

    QString fileName() const { return m_fileName; }
    // Why the file is left alone; "" when it can be read and written.
    QString problem() const { return m_problem; }
    bool isWritable() const { return m_problem.isEmpty(); }

    // Keeps a copy of the file as it stands on disk (without what was written
    // since the last sync) beside it, as backupFileName(); false and the
    // reason in error when that could not be done.
    bool keepBackup(QString &error) const;
    QString backupFileName() const { return m_fileName + QStringLiteral(".bak"); }

private:
    void open();
    bool decodeToUtf8(QByteArray &content, QStringConverter::Encoding encoding);

    QString m_fileName;
    QString m_problem;
    QStringList m_keysRead;      // as the file held them
    bool m_heldComments = false;
    std::unique_ptr<IniTexts> m_texts; // what the file held, each value as its text
    // The file's writer, where it may be written. Its first write puts in the
    // texts it would read otherwise; from then on it holds every text.
    std::unique_ptr<QSettings> m_settings;
    bool m_textsWritten = false;
};

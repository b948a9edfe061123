#pragma once

#include <QByteArray>
#include <QList>
#include <QSettings>
#include <QString>
#include <QTemporaryFile>

#include <memory>

// An INI file read by QSettings, but with each value the text on its line:
// QSettings alone reads a value with commas as a list, drops what follows a
// ";" or "#" and reads "@Rect(...)" as a rectangle. Only the blanks at the
// ends of a value are left out. A value in QSettings' own notation (beginning
// with a double quote or "@@", or holding a backslash escape) is decoded as
// QSettings decodes it, a list joined with ", ". Section and key names are
// QSettings' own ("[Part%201]" is group "Part 1").
class IniTexts
{
public:
    explicit IniTexts(const QByteArray &content);

    // Why the content could not be read ("" when it was): the temporary
    // copy QSettings reads could not be written.
    QString errorString() const { return m_error; }
    // The file's keys, groups and status, as QSettings reads them.
    const QSettings &settings() const { return *m_settings; }
    // The text of "group/key"; "" for a key the file does not have.
    QString text(const QString &key) const;

private:
    // QSettings reads files only: the content, each plain value quoted.
    QTemporaryFile m_quoted;
    QString m_error;
    std::unique_ptr<QSettings> m_settings;
};

// One key line of an INI file: its "section/key", with the names decoded as
// QSettings writes them ("[Part%201]" is section "Part 1"; keys of [General]
// have no section), the text after its "=" with blanks at its ends left out,
// and the number of its line, from 1.
struct IniKeyLine
{
    QString name;
    QString text;
    int lineNumber = 0;
};

// Every key line of an INI file in the order written, a key as often as it is
// written. Only lines are looked at: a value that QSettings continues on the
// next line is cut at the line end, and its next line may read as a key line.
QList<IniKeyLine> iniKeyLines(const QByteArray &content);

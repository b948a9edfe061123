#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

// The objects of a file of JSON lines, as the production log is; none when
// the file cannot be read.
inline QList<QJsonObject> jsonLines(const QString &path)
{
    QList<QJsonObject> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    }
    return lines;
}

// The production log's board records: its lines but those of the loop's
// start and end, which carry an "event".
inline QList<QJsonObject> boardRecords(const QString &path)
{
    QList<QJsonObject> records = jsonLines(path);
    records.removeIf([](const QJsonObject &line) { return line.contains(QStringLiteral("event")); });
    return records;
}

#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>

#include <utility>

// JSON written with its keys in a chosen order, as QJsonObject would sort
// them: a reader of a line scans its first keys first.

// The key and its value, already as JSON text.
using JsonFields = QList<std::pair<const char *, QByteArray>>;

// A value as JSON text, with Qt's escaping.
QByteArray jsonText(const QJsonValue &value);

// A text as JSON, or null for an empty one.
QByteArray jsonTextOrNull(const QString &text);

// An object with its keys in the order given.
QByteArray orderedObject(const JsonFields &fields);

// An array of values already written as JSON text.
QByteArray jsonArray(const QList<QByteArray> &items);

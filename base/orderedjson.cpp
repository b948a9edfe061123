#include "base/orderedjson.h"

#include <QJsonArray>
#include <QJsonDocument>

QByteArray jsonText(const QJsonValue &value)
{
    // A document can only be an array or an object, so the value is written
    // as an array of one and unwrapped.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray jsonTextOrNull(const QString &text)
{
    return jsonText(text.isEmpty() ? QJsonValue() : QJsonValue(text));
}

QByteArray orderedObject(const JsonFields &fields)
{
    QByteArray object = "{";
    for (const auto &[key, valueText] : fields) {
        if (object.size() > 1)
            object += ',';
        object += '"' + QByteArray(key) + "\":" + valueText;
    }
    return object + '}';
}

QByteArray jsonArray(const QList<QByteArray> &items)
{
    return '[' + items.join(',') + ']';
}

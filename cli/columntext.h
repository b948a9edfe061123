#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Rows as lines of columns as wide as their widest entry, two spaces apart,
// each line ending in "\n" without trailing spaces.
QString columnText(const QList<QStringList> &rows);

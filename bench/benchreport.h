#pragma once

#include "bench/benchruns.h"

#include <QByteArray>
#include <QString>

// The rows as a table for a person to read.
QString benchTable(const QList<BenchRow> &rows);
// The same figures as JSON, one object per row, times in seconds.
QByteArray benchJson(const QList<BenchRow> &rows);

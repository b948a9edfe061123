#pragma once

#include "production/productionjob.h"

#include <QString>
#include <QStringList>

// The boards' names as the operator knows them ("Fixture 1"), one per board
// of the job, which the station's tiles and kelvra-cli's result lines show.

// Why `labels` cannot name `boards` boards: a count that differs, an empty
// label, one label twice; empty when they can.
QString labelsRefusal(const QStringList &labels, int boards);

// Each board's name for the operator, with the board's own name beside its
// label, "Fixture 1 (ttyUSB0)"; the board's own name where the job has no labels.
QStringList labelledBoardNames(const ProductionJob &job);

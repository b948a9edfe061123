#pragma once

#include "production/productionjob.h"

#include <QString>

class Feedback;

// Loads the image of a program or verify job into it, for job.part: FILE in
// the format its name gives (binary for a .bin name, from 0000; Intel HEX
// otherwise). Sets imageFile, image, range (the file's span) and sha256.
// False with the reason on the feedback's status line.
bool loadJobImage(ProductionJob &job, const QString &file, Feedback &feedback);

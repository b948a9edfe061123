#pragma once

#include "production/productionjob.h"

#include <QString>

class Feedback;

// Loads the image of a program or verify job into it, for job.part: FILE in
// the format its name gives (binary for a .bin name, from 0000; Intel HEX
// otherwise). Sets imageFile, image, range (the file's span) and sha256.
// False with the reason on the feedback's status line.
bool loadJobImage(ProductionJob &job, const QString &file, Feedback &feedback);

// "FILE is not a regular file" when FILE exists and is something else; empty
// otherwise. A station reads its image again on a reload and watches it for
// changes, which only a file allows, and the open of a FIFO would wait for a
// writer, holding the window or kelvra-cli --job where nothing ends it.
QString irregularImageFile(const QString &file);

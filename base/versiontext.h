#pragma once

#include <QString>

// What --version prints for each Kelvra program: its name and version on the
// first line, then the copyright and the licence Kelvra is released under.
QString versionText(const QString &program);

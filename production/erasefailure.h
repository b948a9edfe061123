#pragma once

#include <QString>

class SerialLink;

// The reason an erase failed, from its status ("Block 0 Erase Failed."). An
// erase keeps the boot loader from answering until it ends, so a board taken
// off during one is found only when the erase's wait runs out: asked then, a
// part that is still there answers, and the status stands; one that gives no
// answer was not there to fail the erase, and the reason says so. Any other
// status is returned as it is.
QString eraseFailure(SerialLink &link, const QString &status);

#pragma once

#include <QString>

class SerialLink;

// One command exchange: builds the record of type RT with the data bytes ff,
// ss, dd (-1 marks a byte that is not sent), writes it, checks the echo and the
// status character. With rr not empty on entry ("R") the command returns one
// data byte and rr receives its two characters; a byte that does not come as
// two hex digits fails the exchange. Returns "OK" or the failure text.
QString HEXIO(SerialLink &link, int RT, int ff, int ss, int dd, QString &rr);

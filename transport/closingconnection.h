#pragma once

#include <QHostAddress>

// Whether this machine has a TCP connection to host:port that it has closed
// and the server has not closed yet (FIN-WAIT or CLOSING). A server that
// serves one client at a time still holds such a connection, and turns the
// next one away until it lets the old one go: after a job, or after a
// partition that left a closed connection unacknowledged.
bool hasClosingConnectionTo(const QHostAddress &host, quint16 port);

/*
 * Reads the driver's settings and writes them back with the low-latency flag added; does nothing
 * outside Linux.
 */
#include "transport/lowlatency.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

void requestLowLatency(int descriptor)
{
#ifdef Q_OS_LINUX
    serial_struct serial{};
    if (::ioctl(descriptor, TIOCGSERIAL, &serial) != 0 || (serial.flags & ASYNC_LOW_LATENCY))
        return;
    // The other settings go back as read.
    serial.flags |= ASYNC_LOW_LATENCY;
    ::ioctl(descriptor, TIOCSSERIAL, &serial);
#else
    Q_UNUSED(descriptor)
#endif
}

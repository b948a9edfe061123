#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

// For as long as it lives, opens the FIFO's writing end every 100 ms and
// closes it again at once. An open for reading that waits for a writer then
// ends, with nothing to read, so that a test of a program that must never
// make that open fails instead of hanging.
class FifoUnblocker
{
public:
    explicit FifoUnblocker(const QString &fifo)
        : m_thread([path = QFile::encodeName(fifo), this] {
              while (!m_done) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
                  // Without a reader waiting, a non-blocking open for writing fails at once.
                  if (const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
                      ::close(fd);
              }
          })
    {
    }
    ~FifoUnblocker()
    {
        m_done = true;
        m_thread.join();
    }
    FifoUnblocker(const FifoUnblocker &) = delete;
    FifoUnblocker &operator=(const FifoUnblocker &) = delete;

private:
    std::atomic<bool> m_done = false;
    std::thread m_thread;
};

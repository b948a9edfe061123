#include "production/simulatedfixture.h"

#include "sim/simulator.h"

#include <QTimer>

namespace {

// Long enough for the station to see the part gone, as a person takes a board off.
constexpr int takeOffMs = 300;
constexpr int putOnMs = 1200;

} // namespace

SimulatedFixture::SimulatedFixture(int flashSize)
{
    SimulatorOptions options;
    options.flashSize = flashSize;
    m_simulator = std::make_unique<Simulator>(options);
}

SimulatedFixture::~SimulatedFixture() = default;

QString SimulatedFixture::portName() const
{
    return m_simulator->portName();
}

void SimulatedFixture::takenOffByHand()
{
    QTimer::singleShot(takeOffMs, &m_timers, [this] {
        m_simulator->takeOff();
        QTimer::singleShot(putOnMs, &m_timers, [this] { m_simulator->putOn(); });
    });
}

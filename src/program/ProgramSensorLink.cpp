/*
 * Opens the sensor line, starts its reading and, on a second thread, has the microcontroller given
 * its filters after a settling time. Packets can be sent and queried in the meantime through the
 * same shared handler.
 */
#include "program/ProgramSensorLink.h"

#include "base/Logger.h"
#include "core/App.h"
#include "matrix/MatrixInputManager.h"

#include <chrono>
#include <thread>

std::unique_ptr<ProgramSensorLink> ProgramSensorLink::open(const char* device, LocalInfo& settings)
{
    auto handler = std::make_shared<IMXSensorInputHandler>(
        device, MatrixInputHandler::lineFlags(), MatrixInputHandler::lineSpeed());
    if (!handler->lineOpen())
        return nullptr;
    // The constructor is private, which std::make_unique could not call.
    return std::unique_ptr<ProgramSensorLink>(new ProgramSensorLink(std::move(handler), settings));
}

ProgramSensorLink::ProgramSensorLink(std::shared_ptr<IMXSensorInputHandler> handler, LocalInfo& settings)
    : m_handler(std::move(handler))
    , m_settings(settings)
{
    m_handler->startReading();
    m_filters = NamedThread("SensorFilters", LogCat::Input, [this] { initFilters(); });
}

ProgramSensorLink::~ProgramSensorLink()
{
    // The flag ends the settling wait at its next step, within about 50 ms. The join comes before
    // reading stops because the thread may still be using the handler; filters already being sent
    // are waited for.
    m_stopping.store(true);
    m_filters.join();
    m_handler->stopReading();
}

// The microcontroller takes its filters once it has settled; the line is read
// meanwhile, so that the platform's first queries are answered.
void ProgramSensorLink::initFilters()
{
    // 1000 ms in steps of 50 make 20 sleeps, with the flag tested before each.
    for (int waited = 0; waited < c_settleMs; waited += c_stepMs) {
        if (m_stopping.load())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(c_stepMs));
    }
    if (!MatrixInputManager(m_handler, m_settings, App::getInstance()->setupRef(), false, programTimers())
             .initFilters(0))
        Logger::Instance()->Log(
            LogCat::Input, LogLevel::Error, "MatrixInputManager: Failed to initialize touch handler");
}

bool ProgramSensorLink::sendPacket(const uint8_t packet[c_packetSize])
{
    return m_handler->sendPacket(packet, c_packetSize);
}

bool ProgramSensorLink::queryPacket(uint8_t packet[c_packetSize])
{
    return m_handler->queryPacket(packet);
}

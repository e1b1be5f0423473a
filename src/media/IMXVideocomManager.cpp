/*
 * Starts and stops the sending of camera video by finding the active encoder afresh on each call.
 * The media manager comes from the function given to the constructor, and its withActiveEncoder
 * hands the encoder to a callback, which checks that it is a camera before using it. No encoder
 * pointer is kept between calls.
 */
#include "media/IMXVideocomManager.h"

#include "base/Logger.h"
#include "media/IMXCameraEncoder.h"
#include "media/IMXGstMediaManager.h"

#include <cstdint>
#include <utility>

namespace {

constexpr const char* c_defaultHost = "127.0.0.1";
constexpr int c_defaultPort = 9000;

} // namespace

IMXVideocomManager::IMXVideocomManager(MediaSource media)
    : m_media(std::move(media))
{
}

IMXGstMediaManager* IMXVideocomManager::media() const
{
    return m_media();
}

bool IMXVideocomManager::startSending(const char* host, int port)
{
    Logger* log = Logger::Instance();
    bool sent = false;
    IMXGstMediaManager* manager = media();
    if (!manager) {
        log->Log(LogCat::Phal, LogLevel::Error, "IMXVideocomManager::Camera is not active");
        return false;
    }
    // The callback writes to locals captured by reference, so it has to run before
    // withActiveEncoder returns. Each early exit leaves sent false.
    manager->withActiveEncoder([&](IMXDecoder* active) {
        if (!active) {
            log->Log(LogCat::Phal, LogLevel::Error, "IMXVideocomManager::Camera is not active");
            return;
        }
        auto* encoder = dynamic_cast<IMXCameraEncoder*>(active);
        if (!encoder) {
            log->Print("IMXVideocomManager::Not a camera?!");
            return;
        }
        // The default is chosen before the cut to 16 bits: 0 becomes 9000, while 70000 becomes
        // 70000 - 65536 = 4464.
        const int peerPort = static_cast<uint16_t>(port == 0 ? c_defaultPort : port);
        sent = encoder->startSending(host ? host : c_defaultHost, peerPort);
        if (!sent) {
            log->Print("IMXVideocomManager::Failed to start sending from camera");
            log->Log(LogCat::Phal, LogLevel::Error, "IMXVideocomManager::Failed to start sending from camera");
        }
    });
    return sent;
}

void IMXVideocomManager::stopSending()
{
    IMXGstMediaManager* manager = media();
    if (!manager) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn, "No camera present to end call");
        return;
    }
    manager->withActiveEncoder([](IMXDecoder* active) {
        if (!active) {
            Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn, "No camera present to end call");
            return;
        }
        // A source that is not a camera gives null here and there is nothing to stop.
        if (auto* encoder = dynamic_cast<IMXCameraEncoder*>(active))
            encoder->stopSending();
    });
}

/*
 * Fills in a device record, settling the VoIP names once so that readers need no fallback.
 */
#include "audio/SoundManagerDevice.h"

#include <utility>

// The fallbacks read the members m_playback and m_capture, since the parameters have been moved
// from by then. This relies on both being declared before the VoIP names.
SoundManagerDevice::SoundManagerDevice(
    GfString name, GfString playback, GfString capture, void* mixer, GfString voipPlayback, GfString voipCapture)
    : m_name(std::move(name))
    , m_playback(std::move(playback))
    , m_capture(std::move(capture))
    , m_voipPlayback(voipPlayback.empty() ? m_playback : std::move(voipPlayback))
    , m_voipCapture(voipCapture.empty() ? m_capture : std::move(voipCapture))
    , m_mixer(mixer)
{
}

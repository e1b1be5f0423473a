// The call audio's sound card for the tests: ALSA's default PCM under the
// test's root writes what it plays to "/tmp/played.raw" and captures a
// 400 Hz stereo tone of the given amplitude from "/tmp/mic.raw" (recording
// it in "/tmp/captured.raw"). ALSA reads only this configuration.
#pragma once

#include "support/TempSysRoot.h"

#include <alsa/asoundlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>

inline void installSpeechCard(const TempSysRoot& root, int amplitude, int seconds)
{
    std::string tone;
    for (int i = 0; i < 8000 * seconds; ++i) {
        const auto sample = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * i / 20.0)));
        for (int channel = 0; channel < 2; ++channel)
            tone.append(reinterpret_cast<const char*>(&sample), 2);
    }
    root.write("/tmp/mic.raw", tone);
    // Playback and capture in files of their own: two file PCMs on one file
    // would write over each other's frames.
    root.write("/etc/asound.conf",
        "pcm.!default {\n type asym\n playback.pcm \"speaker\"\n capture.pcm \"microphone\"\n}\n"
        "pcm.speaker {\n type file\n slave.pcm { type null }\n file \""
            + root.path("/tmp/played.raw")
            + "\"\n format \"raw\"\n}\n"
              "pcm.microphone {\n type file\n slave.pcm { type null }\n file \""
            + root.path("/tmp/captured.raw") + "\"\n infile \"" + root.path("/tmp/mic.raw")
            + "\"\n format \"raw\"\n}\n");
    ::setenv("ALSA_CONFIG_PATH", root.path("/etc/asound.conf").c_str(), 1);
    snd_config_update_free_global();
}

// baresip as a real SIP phone of the tests: a configuration of its own
// (G.711, a sine tone as microphone, what it hears written to a file, no
// registration) on a free port of 127.0.0.1, optionally answering calls by
// itself, running the given commands at start and quitting after a time
// limit.
#pragma once

#include "PeerProcess.h"

#include <cstdint>
#include <memory>
#include <string>

class BaresipRun {
public:
    BaresipRun(const std::string& command, bool autoAnswer, int seconds = 15);

    bool ready() const { return m_ready; }
    uint16_t port() const { return m_port; }
    std::string log() const { return m_process ? m_process->log() : std::string(); }
    // The folder where the sound-file filter writes each call's audio.
    const std::string& folder() const { return m_dir.path(); }

private:
    PeerFolder m_dir { "baresip" };
    uint16_t m_port = 0;
    std::unique_ptr<PeerProcess> m_process;
    bool m_ready = false;
};

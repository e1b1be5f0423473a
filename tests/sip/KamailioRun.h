// Kamailio as the registrar of the tests: a registrar with digest
// authentication (qop "auth", nonce counts checked) on a free UDP port of
// 127.0.0.1, configured and run from a temporary folder of its own and
// stopped with the object.
#pragma once

#include "PeerProcess.h"

#include <cstdint>
#include <memory>
#include <string>

class KamailioRun {
public:
    // relayPort: every other request goes on to that port of 127.0.0.1 (a
    // proxy in front of one phone); 0: they are refused.
    KamailioRun(const std::string& user, const std::string& password, uint16_t relayPort = 0);

    // Whether it listens (waited for, bounded).
    bool ready() const { return m_ready; }
    uint16_t port() const { return m_port; }
    // Its log (every accepted and challenged REGISTER is a line).
    std::string log() const { return m_process ? m_process->log() : std::string(); }

private:
    PeerFolder m_dir { "kamailio" };
    uint16_t m_port = 0;
    std::unique_ptr<PeerProcess> m_process;
    bool m_ready = false;
};

// Kamailio as the registrar of the tests: a registrar with digest
// authentication (qop "auth", nonce counts checked) on a free UDP port of
// 127.0.0.1, configured and run from a temporary folder of its own and
// stopped with the object. As a record-routing proxy it stands on port 5060
// of an address of its own: it keeps the location of whoever registers
// (without challenge), record-routes each new dialog, relays a request with
// a To tag only along its Route (else 404 "Not here"), and relays every new
// request to a registered user or else to one far end.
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
    struct Proxy {
        std::string address; // listens on its port 5060
        uint16_t farPort; // the far end on 127.0.0.1
        bool refuseRegister; // every REGISTER is answered 403
    };
    explicit KamailioRun(const Proxy& proxy);

    // Whether it listens (waited for, bounded).
    bool ready() const { return m_ready; }
    uint16_t port() const { return m_port; }
    // Its log (every accepted and challenged REGISTER is a line).
    std::string log() const { return m_process ? m_process->log() : std::string(); }

private:
    void start(const std::string& config);

    PeerFolder m_dir { "kamailio" };
    uint16_t m_port = 0;
    std::unique_ptr<PeerProcess> m_process;
    bool m_ready = false;
};

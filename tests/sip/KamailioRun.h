// Kamailio as the registrar of the tests: a registrar with digest
// authentication (qop "auth", nonce counts checked) on a free UDP port of
// 127.0.0.1, configured and run from a temporary folder of its own and
// stopped with the object.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

class KamailioRun {
public:
    KamailioRun(const std::string& user, const std::string& password);
    ~KamailioRun();
    KamailioRun(const KamailioRun&) = delete;
    KamailioRun& operator=(const KamailioRun&) = delete;

    // Whether it listens (waited for, bounded).
    bool ready() const { return m_ready; }
    uint16_t port() const { return m_port; }
    // Its log (every accepted and challenged REGISTER is a line).
    std::string log() const;

private:
    std::string m_dir;
    uint16_t m_port = 0;
    pid_t m_pid = -1;
    bool m_ready = false;
};

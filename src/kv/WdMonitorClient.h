// A client of the panel's watchdog process, which supervises the program
// through the FIFO "/tmp/WdMonitorPipe". A client registers under a name with
// a period ("A key name period"), must then kick regularly ("U key"), and
// deregisters when it is destroyed ("D key"). Each line is one short write,
// so lines of different clients and threads never interleave; the random
// 16-character key identifies the client in every line.
//
// Without a watchdog (no FIFO, or nobody reading it) the client works alone:
// it writes nothing, reports nothing and never blocks; each later line tries
// the FIFO again, so a watchdog that starts late still gets the registration
// first and then the client's kicks. Kicks are written at
// most once per kick interval (a quarter of the period, at least 5 s), so
// callers may kick as often as they like. A client is used by one thread at a
// time.
#pragma once

#include <cstdint>
#include <string>

class WdMonitorClient {
public:
    static constexpr const char* c_pipePath = "/tmp/WdMonitorPipe";
    static constexpr int c_minPeriodSeconds = 20;
    static constexpr size_t c_keyLength = 16;

    WdMonitorClient(const std::string& name, int periodSeconds);
    explicit WdMonitorClient(const std::string& name);
    explicit WdMonitorClient(int periodSeconds);
    WdMonitorClient();
    ~WdMonitorClient();
    WdMonitorClient(const WdMonitorClient&) = delete;
    WdMonitorClient& operator=(const WdMonitorClient&) = delete;

    // Clamps the period, opens the FIFO and writes the registration line.
    // Called by every constructor.
    void registerClient();
    void kick();
    // "E": clear every registration the watchdog holds.
    void clearAll();
    // "W" and "w": switch the watchdog on and off.
    void enableWatchdog();
    void disableWatchdog();
    // "F", "R" and "P" lines of this client.
    void reportF();
    void reportR();
    void reportP();

    // 16 characters from 0x21 to 0x7E, drawn from "/dev/urandom".
    static std::string makeKey();

    const std::string& key() const { return m_key; }
    const std::string& name() const { return m_name; }
    int period() const { return m_period; }
    int32_t kickIntervalMs() const { return m_kickIntervalMs; }
    bool connected() const { return m_fd > 0; }

private:
    // Opens the FIFO without waiting and, once open, writes the registration.
    void openPipe();
    void writeLine(const std::string& line);
    void writeKeyLine(char letter);

    int m_period;
    std::string m_key;
    std::string m_name;
    int m_fd = -1;
    int64_t m_lastKickMs = 0;
    bool m_kicked = false;
    int32_t m_kickIntervalMs = 0;
};

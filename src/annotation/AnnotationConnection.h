// The link of one annotation view to its annotation host: a TCP client that
// sends one ASCII line per stroke point, text character or drawing setting,
// and reads the host's one-character answers ('0' accepted, '1' rejected).
//
// One timer keeps the link: it polls the non-blocking connect each second
// (giving up after ten), retries every 5 s after a failure, reads the
// answers, and closes a socket more than 60 ticks after the view let the
// link go. A rejection stops everything until the next pen-down or connect.
// Lines go out only while connected; the view sends its settings again each
// time the link comes up.
#pragma once

#include "base/GfString.h"
#include "base/TimerInterface.h"
#include "graphics/GfRgb.h"
#include "kv/KvLockPtr.h"

#include <atomic>
#include <cstdint>
#include <string>

class AnnotationConnection : public TimerInterface {
public:
    // Told the moment the socket has become connected.
    class Owner {
    public:
        virtual ~Owner() = default;
        virtual void sendSettings() = 0;
    };

    static constexpr uint16_t c_defaultPort = 1541;
    static constexpr int c_timerId = 0;
    static constexpr uint32_t c_connectPollMs = 1000;
    static constexpr uint32_t c_retryMs = 5000;
    static constexpr unsigned c_connectTicks = 10;
    static constexpr unsigned c_idleTicks = 60;
    static constexpr size_t c_rxSize = 1024;

    explicit AnnotationConnection(Owner* owner, TimerManager& timers = programTimers());
    ~AnnotationConnection() override;

    void connect(const GfString& host, unsigned port);
    void disable();

    void startAnnotation(int width, int height);
    void penDown(int x, int y);
    void penMove(int x, int y);
    void penUp(int x, int y);
    void sendText(unsigned character);
    void setPen(GfRgb colour, unsigned width, unsigned style);
    void setMode(unsigned tool, unsigned sides);
    void setOpacity(unsigned value);
    void setCanvas(unsigned canvas);
    void setFontSize(unsigned size);
    void clearAnnotation() { sendLine("ClearAnno"); }
    void clearAll() { sendLine("ClearAll"); }
    void undoAnnotation() { sendLine("UndoAnno"); }
    void undoAll() { sendLine("UndoAll"); }
    void redoAnnotation() { sendLine("RedoAnno"); }
    void redoAll() { sendLine("RedoAll"); }
    void saveAnnotation() { sendLine("SaveAnno"); }
    void printAnnotation() { sendLine("PrintAnno"); }
    void flush() { sendLine("Flush"); }

    void timerDone(int id) override;

    bool isConnected() const { return m_connected.load(); }
    bool isEnabled() const { return m_enabled.load(); }
    bool isRejected() const { return m_rejected.load(); }
    bool hasSocket() const { return m_socket.load() != 0; }

private:
    // Builds text + "\r\n" and sends it, when connected.
    void sendLine(const std::string& text);
    void sendPacket(const std::string& line);
    void checkResponse();
    void annoReject();
    void reconnectIfRejected();
    void openConnection();
    int establishTCPConnection(const GfString& host, unsigned port);
    void closeConnection();
    int clampX(int x) const;
    int clampY(int y) const;

    Owner* m_owner;
    std::atomic<bool> m_rejected { false };
    std::atomic<bool> m_enabled { false };
    std::atomic<int> m_socket { 0 };
    std::atomic<unsigned> m_connectTicks { 0 };
    std::atomic<bool> m_connected { false };
    KvMutexPtr m_socketMutex;
    char m_rxBuffer[c_rxSize + 1] = {};
    unsigned m_rxCount = 0;
    std::atomic<unsigned> m_idleTicks { 0 };
    std::atomic<int> m_width { 0 };
    std::atomic<int> m_height { 0 };
    GfString m_host;
    unsigned m_port = c_defaultPort;
    std::atomic<bool> m_penIsDown { false };
    std::atomic<unsigned> m_penWidth { 0 };
};

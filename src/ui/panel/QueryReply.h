// The three forms in which the panel answers the master's queries: a custom
// event on port 1, a command string on the query's own port, a string on
// port 1. Texts go as 8-bit text; a long document goes as a run of events of
// at most c_pieceSize characters each.
#pragma once

#include "base/GfString.h"

#include <cstddef>
#include <cstdint>

class QueryReply {
public:
    static constexpr uint16_t c_masterPort = 1;
    static constexpr std::size_t c_pieceSize = 1800;

    struct Event {
        uint16_t id;
        int32_t value1 = 0;
        int32_t value2 = 0;
        int32_t value3 = 0;
        uint16_t address = 0;
    };

    static void sendEvent(const Event& event);
    static void sendEvent(const Event& event, const GfString& text);
    // Event i of n carries (i, n, the whole length) and its piece, i from 1;
    // an empty document sends nothing.
    static void sendPieces(uint16_t eventId, const GfString& document);
    static void sendCommand(uint16_t port, const GfString& text);
    static void sendString(const GfString& text);
};

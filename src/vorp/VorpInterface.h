// A link that carries whole control-protocol frames: the transport polls it
// for what came in and hands it what goes out.
#pragma once

class VorpInterface {
public:
    virtual ~VorpInterface() = default;
    // The next received frame copied into buffer (its length), a negative
    // status word, or 0 when nothing came within wait milliseconds.
    virtual int getPacket(char* buffer, int size, int waitMs) = 0;
    // Starts sending one frame; 0 when accepted.
    virtual int sendIncap(const char* frame, int length, int retries) = 0;
};

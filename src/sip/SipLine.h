// One call line of the user agent: the stack's dialog, the flags that follow
// the call through its life, and the dialog texts that a transfer needs.
#pragma once

#include <cstdint>

struct ztsip_dialog;

struct SipLine {
    static constexpr int c_textSize = 300;

    bool inUse = false;
    ztsip_dialog* dialog = nullptr;
    char remoteTarget[c_textSize] {};
    char localContact[c_textSize] {};
    bool byeSent = false;
    bool callDialog = false;
    bool connected = false;
    bool transferPending = false;
    // The far end ended the call before the transfer's final NOTIFY: the
    // line waits for it until this time of the stack's clock (0: no wait).
    uint32_t transferUntil = 0;
    // The line the pending transfer hands this call to (its report names it).
    int transferTarget = -1;
    uint32_t port = 1;
    int connectionId = 0;
    bool reInvite = false;
    bool remoteHold = false;
    bool localHold = false;
    bool sdpSent = false;
    bool outOfDialog = false;
    ztsip_dialog* referring = nullptr;
    bool subscription = false;
    bool callRequest = false;
    char toTag[c_textSize] {};
    char fromTag[c_textSize] {};
    char callId[c_textSize] {};
    char remoteContact[c_textSize] {};

    // Everything cleared; the port goes back to the given one.
    void reset(uint32_t voipPort);
    // At most 299 characters; null clears.
    static void setText(char (&field)[c_textSize], const char* text);
};

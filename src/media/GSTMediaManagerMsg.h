// One request to the media manager's thread: a command with the stream URL,
// the state it is for and the credentials of a subscription.
#pragma once

#include "base/GfString.h"
#include "kv/KvMsg.h"

#include <cstdint>

class State;

class GSTMediaManagerMsg : public KvMsg {
public:
    enum Command : uint32_t {
        CmdNone = 0,
        CmdStart = 1,
        CmdStop = 2,
        CmdPlay = 4,
        CmdUnsubscribe = 8,
        CmdSubscribe = 16,
        CmdTimer = 32,
        CmdRestart = 128,
        CmdUpdate = 256,
        CmdShutdown = 512,
        // The manager's own end: the thread leaves its loop.
        CmdEnd = 0x80000000,
    };

    GSTMediaManagerMsg(uint32_t command, const GfString& server, State* state, const char* username = nullptr,
        const char* password = nullptr)
        : command(command)
        , state(state)
        , server(server)
        , username(username ? username : "")
        , password(password ? password : "")
    {
    }
    ~GSTMediaManagerMsg() override;

    uint32_t command;
    State* state;
    GfString server;
    GfString username;
    GfString password;
};

// A console on a free loopback port with a test host, its own timers and a
// keeper whose sessions add two test commands: "read <n>" and "readm <n>"
// call readLine with that maximum (plain or masked) and reply "[result:text]".
#pragma once

#include "AppServices.h"
#include "TelnetTestHost.h"
#include "support/TelnetClient.h"

#include "kv/kvFd.h"
#include "support/LoopbackPort.h"
#include "support/TempSysRoot.h"
#include "support/TestTimers.h"
#include "telnet/TelnetKeeper.h"
#include "telnet/TelnetSession.h"
#include "telnet/TelnetSvr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

// A file of this folder's test data, whole.
inline std::string dataFile(const char* name)
{
    std::ifstream in(std::string(ZEV_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ReadLineSession : public TelnetSession {
public:
    using TelnetSession::TelnetSession;
    ~ReadLineSession() override = default;

    int processCommand(char* line, int unused) override
    {
        bool masked = std::strncmp(line, "readm ", 6) == 0;
        if (masked || std::strncmp(line, "read ", 5) == 0) {
            char buffer[TelnetSession::c_lineSize] = {};
            int result = readLine(buffer, std::atoi(line + (masked ? 6 : 5)), masked);
            kvFdPrintf(socket(), "[%d:%s]", result, buffer);
            return 1;
        }
        return TelnetSession::processCommand(line, unused);
    }
};

class TestKeeper : public TelnetKeeper {
public:
    using TelnetKeeper::TelnetKeeper;
    ~TestKeeper() override = default;

    int remoteDebug(int port) override
    {
        debugPorts += std::to_string(port) + ";";
        return 0;
    }
    TelnetSession* createSession(int socket, int index, uint32_t peer, TelnetSvrBase* server) override
    {
        return new ReadLineSession(socket, index, peer, server, services());
    }
    std::string debugPorts;
};

class TelnetFixture : public ::testing::Test {
protected:
    void SetUp() override { port = freeLoopbackTcpPort(); }

    // Starts the console on the free port.
    void startServer()
    {
        keeper = std::make_unique<TestKeeper>(&host, appServices());
        keeper->setPort(port);
        keeper->getServer()->start();
        ASSERT_TRUE(keeper->getServer()->isRunning());
    }
    std::unique_ptr<TelnetClient> connectClient(bool skipGreeting = true)
    {
        auto client = std::make_unique<TelnetClient>(port);
        EXPECT_TRUE(client->connected());
        if (skipGreeting) {
            EXPECT_TRUE(client->waitFor(host.passcode.empty() ? ">" : "password: "));
            client->take();
        }
        return client;
    }
    // Sends a line and returns everything up to the next prompt.
    std::string command(TelnetClient& client, const std::string& line)
    {
        client.send(line + "\r");
        EXPECT_TRUE(client.waitFor("\r\n>")) << line << " gave " << client.received();
        return client.take();
    }

    TempSysRoot sysroot;
    TestTimers timers;
    TelnetTestHost host { timers.manager() };
    int port = 0;
    std::unique_ptr<TestKeeper> keeper;
};

// The video expansion box stand-in of tests/peers/box, started for one test
// in a folder of its own and ended with it (its standard input closes). The
// test reads the GET targets it received and flips its switches (down, code,
// hold, status.xml) by files in that folder.
#pragma once

#include "support/Eventually.h"
#include "support/HttpPeers.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class VideoBoxPeer {
public:
    VideoBoxPeer(const std::string& script, const std::string& directory)
        : m_directory(directory)
        , m_child({ "python3", script, directory }, true)
    {
        m_port = static_cast<uint16_t>(std::atoi(m_child.readLine(20000).c_str()));
    }
    bool ready() const { return m_port != 0; }
    uint16_t port() const { return m_port; }
    std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }

    // The GET targets so far, in order ("status", "util?date=...").
    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        std::ifstream in(m_directory + "/requests.log");
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    void clearRequests() const { std::remove((m_directory + "/requests.log").c_str()); }
    // A switch file on (with its text) or off.
    void set(const std::string& name, const std::string& text) const
    {
        std::ofstream(m_directory + "/" + name) << text;
    }
    void clear(const std::string& name) const { std::remove((m_directory + "/" + name).c_str()); }

    // Waits (up to ms) until done(requests) holds; the last requests read.
    bool waitRequests(const std::function<bool(const std::vector<std::string>&)>& done, int ms) const
    {
        return eventually(
            [&] { return done(requests()); }, std::chrono::milliseconds(ms), std::chrono::milliseconds(10));
    }

private:
    std::string m_directory;
    httptest::Child m_child;
    uint16_t m_port = 0;
};

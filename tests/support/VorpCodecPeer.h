// The master-side codec (tests/peers/master/vorp_codec.py), or the master
// simulator built on it (vorp_master.py), as a coprocess: one request line
// in, one answer line out, each bounded by a deadline.
#pragma once

#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class VorpCodecPeer {
public:
    struct Answer {
        bool ok = false;
        std::string error;
        std::map<std::string, std::string> fields;

        const std::string& operator[](const std::string& key) const;
        long number(const std::string& key) const;
    };

    explicit VorpCodecPeer(const char* script = VORP_CODEC);
    // Any command line that ends in a line server (a peer in another
    // network namespace: "ip netns exec ns python3 script --serve").
    explicit VorpCodecPeer(const std::vector<std::string>& argv);
    ~VorpCodecPeer();
    VorpCodecPeer(const VorpCodecPeer&) = delete;
    VorpCodecPeer& operator=(const VorpCodecPeer&) = delete;

    bool running() const { return m_pid > 0; }
    Answer ask(const std::string& request);

    static std::string hex(const uint8_t* data, size_t count);
    static std::string hex(const std::vector<uint8_t>& data) { return hex(data.data(), data.size()); }
    static std::string hex(const std::string& text);
    static std::vector<uint8_t> bytes(const std::string& hex);

private:
    void spawn(const std::vector<std::string>& argv);
    bool readLine(std::string& line);

    pid_t m_pid = -1;
    int m_toPeer = -1;
    int m_fromPeer = -1;
    std::string m_pending;
};

// Suites that talk to the codec share one coprocess per suite.
class CodecSuite {
protected:
    static void SetUpTestSuite() { s_codec = new VorpCodecPeer; }
    static void TearDownTestSuite()
    {
        delete s_codec;
        s_codec = nullptr;
    }
    static inline VorpCodecPeer* s_codec = nullptr;
};

// A fixture whose tests ask the suite's codec, each request expected to succeed.
class CodecTest : public ::testing::Test, public CodecSuite {
protected:
    static void SetUpTestSuite() { CodecSuite::SetUpTestSuite(); }
    static void TearDownTestSuite() { CodecSuite::TearDownTestSuite(); }
    void SetUp() override { ASSERT_TRUE(s_codec->running()); }

    static VorpCodecPeer::Answer ask(const std::string& request)
    {
        auto answer = s_codec->ask(request);
        EXPECT_TRUE(answer.ok) << request << ": " << answer.error;
        return answer;
    }
};

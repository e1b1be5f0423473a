// What the stack prints for each send at trace level 2, and the form of the
// random texts it makes tags, Call-IDs and branches from.
#include "SipStackFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>

namespace {

TEST(SipTraceSend, TraceLevelTwoPrintsEachSend)
{
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    char path[] = "/tmp/zev-sip-trace-XXXXXX";
    int file = ::mkstemp(path);
    ASSERT_GE(file, 0);
    // Text already buffered has to go out before descriptor 1 moves, or it would land in the trace
    // file.
    std::fflush(stdout);
    int saved = ::dup(1);
    ::dup2(file, 1);
    ztsip_module_set_trace_level(2);
    int r = stack.sendRequest(ZTSIP_METHOD_OPTIONS, "sip:nobody@127.0.0.1:9");
    ztsip_module_set_trace_level(0);
    // The trace may still sit in stdio's buffer; unflushed, it would go to the restored output and
    // be absent from the file.
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    // Checked only after standard output is back, so that a failure here is still printed where it
    // can be read.
    ASSERT_EQ(r, 0);
    std::string out(8192, '\0');
    ::lseek(file, 0, SEEK_SET);
    // A failed read gives -1, which becomes an empty text instead of a huge size.
    out.resize((size_t)std::max<ssize_t>(0, ::read(file, out.data(), out.size())));
    ::close(file);
    ::unlink(path);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("NET_SEND: UDP len=(\\d+)\n")));
    EXPECT_GT(std::stoi(m[1]), 100);
    EXPECT_NE(out.find("loc ip=127.0.0.1 port=" + std::to_string(stack.port()) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("rem ip=127.0.0.1 port=9\n\n"), std::string::npos) << out;
}

TEST(SipTraceSend, RandomTextsKeepTheirFormAndDiffer)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        char text[80];
        ztsip_ua_random_text("branch=z9hG4bK", text, sizeof text);
        EXPECT_TRUE(std::regex_match(text, std::regex("branch=z9hG4bK[0-9a-f]{4,32}"))) << text;
        seen.insert(text);
    }
    // The set drops duplicates, so 100 entries mean that no two texts were equal.
    EXPECT_EQ(seen.size(), 100u);
}

} // namespace

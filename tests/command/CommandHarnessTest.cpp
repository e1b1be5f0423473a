// The command harness, run as a program: commands in, deliveries out.
#include "kv/kvTimeScale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

TEST(CommandHarness, PrintsTheDeliveriesOfEachLine)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp ? tmp : "/tmp") + "/cmdharnessXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string input = pattern + "/in.txt";
    {
        std::ofstream in(input);
        in << "^TXT-1&2,0,Hi\n^XYZ-1\n0:^SHO-3,1\n@ICO\x05\x07\n@PPN-Menu;Main\n@PPT-Dlg;30\n";
    }
    const std::string command = "timeout " + std::to_string(kvScaledMs(20000) / 1000 + 1) + " "
        + std::string(ZEV_BIN_DIR) + "/cmdharness < " + input + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char line[512];
    // Deliveries are a kind letter and a blank, the end mark or "not found";
    // the logger's own lines on standard output are none of those.
    while (std::fgets(line, sizeof(line), pipe))
        if ((std::strchr("SEPU", line[0]) && line[1] == ' ') || std::strcmp(line, ".\n") == 0
            || std::strcmp(line, "not found\n") == 0)
            out += line;
    EXPECT_EQ(pclose(pipe), 0);
    std::remove(input.c_str());
    rmdir(pattern.c_str());
    EXPECT_EQ(out,
        "S 1 1 32767 id=8 text=Hi\nS 1 2 32767 id=8 text=Hi\n.\nnot found\n.\nE 0 3 id=45 1\n.\n"
        "S 1 5 32767 id=5 7\n.\nP id=112 first=Main second=Menu 0,0\n.\nU Dlg id=131 30,0\n.\n");
}

} // namespace

// A temporary system root for one test: creates a fresh directory with the
// usual top folders, points P7_SYSROOT at it, and removes it all afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

class TempSysRoot {
public:
    TempSysRoot();
    ~TempSysRoot();
    TempSysRoot(const TempSysRoot&) = delete;
    TempSysRoot& operator=(const TempSysRoot&) = delete;

    const std::string& root() const { return m_root; }
    // Absolute path under the root of a system path such as "/var/log/x".
    std::string path(std::string_view systemPath) const;
    // Writes a file under the root, creating its folders.
    void write(std::string_view systemPath, std::string_view content) const;
    // Whole content of a file under the root; empty when missing.
    std::string read(std::string_view systemPath) const;
    bool exists(std::string_view systemPath) const;

private:
    std::string m_root;
    std::string m_previous;
    bool m_hadPrevious = false;
};

// Fixture form: every test of the suite runs under its own system root.
class SysRootTest : public ::testing::Test {
protected:
    TempSysRoot sysroot;
};

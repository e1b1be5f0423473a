/*
 * Checks both outcomes of loading a library at run time: a file that cannot be opened, and zlib,
 * which opens but lacks one requested call. A missing file or call has to leave the function
 * pointer null and be logged under the prefix given to the loader.
 */
#include "base/LazyLibrary.h"
#include "base/Logger.h"
#include "support/CategoryLogLines.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(LazyLibrary, AMissingFileIsLoggedAndBindsNothing)
{
    CategoryLogLines log("sip");
    LazyLibrary library("TestLoader::get", LogCat::Sip, "libzev-not-installed.so.0");
    EXPECT_FALSE(library.opened());
    EXPECT_TRUE(log.contains("TestLoader::get cannot open libzev-not-installed.so.0"));
    const char* (*version)() = nullptr;
    EXPECT_FALSE(library.bind("zlibVersion", version));
    EXPECT_EQ(version, nullptr);
}

TEST(LazyLibrary, BindsTheCallsItHasAndLogsTheOneItLacks)
{
    CategoryLogLines log("sip");
    LazyLibrary library("TestLoader::get", LogCat::Sip, "libz.so.1");
    ASSERT_TRUE(library.opened());
    const char* (*version)() = nullptr;
    ASSERT_TRUE(library.bind("zlibVersion", version));
    EXPECT_NE(std::strchr(version(), '.'), nullptr);
    // Has to come before the failing bind below, whose line carries the same prefix.
    EXPECT_FALSE(log.contains("TestLoader::get"));
    void (*missing)() = nullptr;
    EXPECT_FALSE(library.bind("zev_no_such_call", missing));
    EXPECT_EQ(missing, nullptr);
    EXPECT_TRUE(log.contains("TestLoader::get libz.so.1 has no zev_no_such_call"));
}

} // namespace

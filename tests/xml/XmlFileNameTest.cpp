/*
 * Checks that a name is refused when it starts at the root or has ".." as a whole path component.
 */
#include "xml/XmlFileName.h"

#include <gtest/gtest.h>

namespace {

TEST(XmlFileName, NamesBelowTheirDirectoryOnly)
{
    // Two dots beside other characters, or three dots, are ordinary names; the empty name passes
    // as well.
    for (const char* good : { "", "main.xml", "pages/main.xml", "a..b", "..x/y", "./p.xml", "a/.../b" })
        EXPECT_TRUE(xmlIsRelativeFileName(good)) << good;
    for (const char* bad : { "/etc/passwd", "..", "../a", "a/../../b", "a/..", "pages/../../x" })
        EXPECT_FALSE(xmlIsRelativeFileName(bad)) << bad;
}

} // namespace

#include "base/nStringVariant.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

TEST(nStringVariant, StartsEmptyAsText)
{
    nStringVariant v(1);
    EXPECT_EQ(v.owns, 1u);
    EXPECT_EQ(v.type, 1u);
    EXPECT_EQ(v.length, 0u);
    EXPECT_EQ(v.data, nullptr);
}

TEST(nStringVariant, AssignmentCopiesTheText)
{
    std::string source = "RXON";
    nStringVariant v(0);
    v.type = 5;
    v = source.c_str();
    source[0] = 'X';
    EXPECT_EQ(v.view(), "RXON");
    EXPECT_EQ(v.type, 1u);
    EXPECT_EQ(v.owns, 1u) << "the copy is the value's own";
    EXPECT_NE(v.data, source.c_str());
}

TEST(nStringVariant, NullTextEmptiesAndKeepsType)
{
    nStringVariant v(1);
    v = "abc";
    v.type = 2;
    v = static_cast<const char*>(nullptr);
    EXPECT_EQ(v.length, 0u);
    EXPECT_EQ(v.data, nullptr);
    EXPECT_EQ(v.type, 2u);
}

TEST(nStringVariant, LongTextIsCutAtTheLengthLimit)
{
    std::string longText(65540, 'x');
    longText[65534] = 'y';
    nStringVariant v(1);
    v = longText.c_str();
    EXPECT_EQ(v.length, 65535u);
    EXPECT_EQ(v.view().back(), 'y');
}

TEST(nStringVariant, ReadersTakeTheLowSixteenBitsOfLength)
{
    char buffer[] = "abcdef";
    nStringVariant v(0);
    v.data = buffer;
    v.length = 0x10003;
    EXPECT_EQ(v.view(), "abc");
}

TEST(nStringVariant, BorrowedBufferIsNeverReleased)
{
    // A release would be a bad free of this array, which the sanitiser reports.
    char buffer[] = "received";
    {
        nStringVariant v(0);
        v.data = buffer;
        v.length = 8;
        nStringVariant copy = v;
        EXPECT_EQ(copy.data, buffer);
        nStringVariant moved = std::move(copy);
        EXPECT_EQ(moved.data, buffer);
    }
    EXPECT_STREQ(buffer, "received");
}

TEST(nStringVariant, AssignmentIntoBorrowedValueLeavesTheBufferAlone)
{
    char buffer[] = "received";
    nStringVariant v(0);
    v.data = buffer;
    v.length = 8;
    v = "own";
    EXPECT_EQ(v.view(), "own");
    EXPECT_STREQ(buffer, "received");
}

TEST(nStringVariant, CopyOfOwnedValueHasItsOwnBuffer)
{
    nStringVariant copy(0);
    {
        nStringVariant v(1);
        v = "level";
        copy = v;
        EXPECT_NE(copy.data, v.data);
    }
    EXPECT_EQ(copy.view(), "level");
    EXPECT_EQ(copy.owns, 1u);
}

TEST(nStringVariant, MoveTakesTheBuffer)
{
    nStringVariant v(1);
    v = "moved";
    const char* bytes = v.data;
    nStringVariant target(1);
    target = "old";
    target = std::move(v);
    EXPECT_EQ(target.data, bytes);
    EXPECT_EQ(target.view(), "moved");
    EXPECT_EQ(v.data, nullptr);
}

TEST(nStringVariant, AssignmentFromItsOwnText)
{
    nStringVariant v(1);
    v = "prefix:rest";
    v = v.data + 7;
    EXPECT_EQ(v.view(), "rest");
}

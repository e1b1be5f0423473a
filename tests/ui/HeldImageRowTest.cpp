/*
 * Checks that a held image row pairs each successful pixel lock with a single unlock. A counting
 * image is locked by the row's constructor and unlocked by release() or the destructor, whichever
 * comes first.
 */
#include "ui/widgets/HeldImageRow.h"

#include "graphics/GfImage.h"

#include <gtest/gtest.h>

namespace {

// An image whose pixel lock counts its takes and gives, and fails while
// told to.
class CountingImage : public GfImage {
public:
    unsigned char* lockMemBuf() const override
    {
        // A failed lock returns before the count, so takes holds successful locks only and can be
        // compared with gives.
        if (failing)
            return nullptr;
        ++takes;
        return pixels;
    }
    void unlockMemBuf() const override { ++gives; }

    mutable unsigned char pixels[4] {};
    bool failing = false;
    mutable int takes = 0;
    mutable int gives = 0;
};

TEST(HeldImageRow, GivesATakenRowBackOnceAndAFailedOneNothing)
{
    CountingImage image;
    {
        HeldImageRow row(image, 0);
        EXPECT_EQ(row.get(), image.pixels);
        EXPECT_EQ(image.takes, 1);
        EXPECT_EQ(image.gives, 0);
        row.release();
        EXPECT_EQ(image.gives, 1);
    }
    // The destructor has run after an explicit release() and must not unlock again.
    EXPECT_EQ(image.gives, 1);
    {
        const HeldImageRow row(image, 0);
        EXPECT_EQ(image.gives, 1);
    }
    EXPECT_EQ(image.gives, 2);
    image.failing = true;
    {
        const HeldImageRow row(image, 0);
        EXPECT_EQ(row.get(), nullptr);
    }
    // Both counts stand still: a row whose lock failed has nothing to give back.
    EXPECT_EQ(image.takes, 2);
    EXPECT_EQ(image.gives, 2);
}

} // namespace

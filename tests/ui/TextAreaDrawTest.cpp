// Text fields against reference pictures: the caret of a focused field, the
// focused (selected) field beside one without the focus, a long line
// scrolled to its end, and a password field under a mask.
#include "TextAreaTestSupport.h"

#include "graphics/CStdCMemPool.h"
#include "graphics/GfBuffer.h"
#include "graphics/GfImage.h"
#include "graphics/GfImageFactory.h"
#include "graphics/GfPainter.h"
#include "support/DrawCanvas.h"

using namespace textareatest;

namespace {

class TextAreaDraw : public TextAreaTest, protected DrawCanvas {
protected:
    static constexpr int c_width = 220;
    static constexpr int c_height = 50;

    TextAreaDraw()
        : DrawCanvas(c_width, c_height)
    {
    }

    void SetUp() override
    {
        TextAreaTest::SetUp();
        installFont();
        clear(0xFF404040);
    }
    // A field in the picture: grey while unfocused, white when focused.
    TextArea* styled(const Tokens& tokens, int left, int top, int width, int height)
    {
        TextArea* area = field(tokens, left, top, width, height);
        const GfRgb fills[2] = { 0xFFB0B0B0, 0xFFFFFFF0 };
        for (int i = 0; i < 2; ++i) {
            State* state = area->getState(i);
            state->setFillColor(fills[i]);
            state->setFont(41);
            state->setTextColor(0xFF102040);
        }
        return area;
    }
    void drawAll()
    {
        for (const auto& area : fields)
            viewOf(area.get()).draw(painter);
    }
};

TEST_F(TextAreaDraw, AFocusedFieldShowsItsCaret)
{
    TextArea* area = styled({}, 10, 10, 200, 30);
    show();
    focus(area);
    type(area, "Hello");
    key(area, TextAreaView::Left);
    key(area, TextAreaView::Left);
    ASSERT_TRUE(viewOf(area).isCursorOn());
    drawAll();
    EXPECT_TRUE(picture("ui/textarea_caret.png"));
}

TEST_F(TextAreaDraw, TheFocusedFieldIsDrawnInItsSelectedState)
{
    TextArea* plain = styled({}, 5, 10, 100, 30);
    TextArea* selected = styled({}, 115, 10, 100, 30);
    show();
    setText(plain, "Plain");
    setText(selected, "Focus");
    focus(selected);
    viewOf(selected).hideCursor();
    drawAll();
    EXPECT_TRUE(picture("ui/textarea_selection.png"));
}

TEST_F(TextAreaDraw, ALongLineScrollsToKeepTheCaretInSight)
{
    TextArea* area = styled({}, 10, 10, 120, 30);
    show();
    focus(area);
    type(area, "abcdefghijklmnopqrstuvwxyz");
    ASSERT_GT(viewOf(area).editRect().getScrollX(), 0);
    drawAll();
    EXPECT_TRUE(picture("ui/textarea_scrolled.png"));
}

TEST_F(TextAreaDraw, AMaskedPasswordShowsOnlyItsCharacter)
{
    TextArea* area = styled({ { TextArea::PasswordChar, "*" }, { TextArea::InputMaskText, "0000" } }, 10, 10, 200, 30);
    show();
    type(area, "12");
    viewOf(area).hideCursor();
    EXPECT_EQ(narrow(viewOf(area).editRect().getDisplay()), "****");
    drawAll();
    EXPECT_TRUE(picture("ui/textarea_password.png"));
}

} // namespace

namespace {

// Like the blitter's images: one made blank refuses to grow to a size below
// the surface minimum and stays empty; one made at its size comes from
// software and has its pixels.
class RefusingImage : public GfImage {
public:
    void resize(int width, int height) override
    {
        if (width * height * 4 >= 16384)
            GfImage::resize(width, height);
    }
};

class RefusingFactory : public GfImageFactory {
public:
    GfImage* create() override
    {
        auto* image = new RefusingImage;
        image->setPool(getMemPool());
        return image;
    }
    using GfImageFactory::create;
    // The images outlive the factory, which goes at the end of the test.
    IImageMemPool* getMemPool() override
    {
        static CStdCMemPool pool;
        return &pool;
    }
};

TEST_F(TextAreaDraw, AFieldTooSmallForTheBlitterStillShowsItsText)
{
    GfImage::setFactory(new RefusingFactory);
    TextArea* area = styled({}, 10, 10, 132, 25);
    show();
    setText(area, "Hello");
    viewOf(area).hideCursor();
    drawAll();
    GfImage::setFactory(nullptr);
    GfRgb* pixels = buffer.lockMemBuf();
    int ink = 0;
    for (int y = 10; y < 35; ++y)
        for (int x = 10; x < 142; ++x)
            ink += ((pixels[y * buffer.getStride() / 4 + x] >> 16) & 0xFF) < 0x30; // the text's dark blue
    buffer.unlockMemBuf();
    EXPECT_GT(ink, 40) << "the field's text was not drawn";
}

} // namespace

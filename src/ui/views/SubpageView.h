// The view of a Subpage. It draws the subpage's own state and then those of
// its buttons that meet the clip; it takes no touches itself (the viewer
// routes them to the buttons, SubpageViewerButton::handleTouch) and passes
// on-screen changes to its buttons, so that their media start only while
// they are shown. findButtonAt gives the topmost button under a point.
//
// While the subpage is dragged to another place it is drawn from one picture
// of the whole subpage (createImage), so that each frame of the drag costs
// one blit. The image mutex guards the picture: the layout thread builds and
// drops it, "GraphicDraw" draws it.
#pragma once

#include "ui/views/PageView.h"

#include <memory>
#include <mutex>

class GfImage;
class Subpage;

class SubpageView : public PageView {
public:
    explicit SubpageView(Subpage* subpage);
    ~SubpageView() override;

    using PageView::draw;
    void draw(GfPainter& painter) override;
    bool hasControllers() const override { return false; }
    void dispatchToControllers(MouseEvent*) override { }
    // The subpage view and its buttons; true when any of them changed.
    bool setOnScreenWithMedia(bool on, bool mediaAllowed) override;
    bool setOnScreen(bool on) override { return setOnScreenWithMedia(on, true); }

    // p in screen pixels; the last button drawn is tried first.
    View* findButtonAt(const GfPoint& p) const;
    Subpage* getSubpage() const { return m_subpage; }

    // The picture of the subpage's state with its visible buttons (the
    // disabled ones grey); clearMarks drops the pixels' mark bits so that it
    // blits opaque. Nothing when there is one already.
    void createImage(bool clearMarks);
    void clearImage();
    bool hasImage() const;

private:
    Subpage* m_subpage;
    mutable std::mutex m_imageMutex;
    std::unique_ptr<GfImage> m_image;
};

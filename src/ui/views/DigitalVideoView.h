// The view of a digital video window: it takes the window's place in the
// page's view tree, pushes the element's channel and sends its strings when
// the video is touched, and draws the code overlay of the setup option that
// shows channel and address codes. While a stream plays in the window it
// fills the window with the video's key colour, through which the video
// plane shows; otherwise it paints nothing.
#pragma once

#include "ui/views/View.h"

#include <memory>
#include <mutex>

class ChannelController;
class DigitalVideo;
class StringOutputController;

class DigitalVideoView : public View {
public:
    DigitalVideoView(DigitalVideo* model, View* parent);
    ~DigitalVideoView() override;

    using View::draw;
    void draw(GfPainter& painter) override;
    void updateGeometry() override;
    void createControllers() override;
    bool hasControllers() const override;
    void dispatchToControllers(MouseEvent* event) override;
    GfImage* drawState(State* state, bool withText) override;

private:
    struct Controllers {
        std::shared_ptr<ChannelController> channel;
        std::shared_ptr<StringOutputController> strings;
    };
    Controllers controllers() const;

    DigitalVideo* m_video;
    // Created on the loading thread, used on the event loop.
    mutable std::mutex m_controllersLock;
    Controllers m_controllers;
};

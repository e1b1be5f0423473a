// A digital video window: a rectangle of a page reserved for live video and
// named after its video source (token "vs", command 80). It is a plain
// model, not a button: it draws no picture of its own. Its one internal
// state carries the source as its stream address, so the page's media fills
// subscribe, place and stop the video like a button's stream; a new source
// makes the panel start the media fills of the current page again.
#pragma once

#include "base/GfString.h"
#include "ui/widgets/Model.h"

class DigitalVideoView;

class DigitalVideo : public Model {
public:
    static constexpr int c_videoSourceToken = 67;
    static constexpr uint32_t c_videoSourceCommand = 80;
    // The state's stream command ("^SDM").
    static constexpr uint32_t c_streamCommand = 286;

    explicit DigitalVideo(Model* parent);
    ~DigitalVideo() override;

    void realize() override;
    ModelView* createView(ModelView* parentView) override;
    bool setParameter(
        int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale) override;
    void executeCommand(CommandData& command) override;

    DigitalVideoView* getVideoView() const;
    GfString getVideoSource() const;

private:
    // Under the model mutex.
    void setVideoSource(const char* source);

    GfString m_videoSource;
};

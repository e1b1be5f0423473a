#include "ui/widgets/DigitalVideo.h"

#include "event/CommandData.h"
#include "ui/views/DigitalVideoView.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "ui/widgets/State.h"

#include <cstring>

DigitalVideo::DigitalVideo(Model* parent)
    : Model(parent)
{
    addState(std::make_unique<State>(this), 0);
}

DigitalVideo::~DigitalVideo() = default;

void DigitalVideo::realize()
{
    registerElement();
}

ModelView* DigitalVideo::createView(ModelView* parentView)
{
    auto view = std::make_unique<DigitalVideoView>(this, dynamic_cast<View*>(parentView));
    ModelView* made = view.get();
    setView(std::move(view));
    made->createControllers();
    made->updateGeometry();
    return made;
}

bool DigitalVideo::setParameter(
    int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale)
{
    if (token != c_videoSourceToken)
        return Model::setParameter(token, text, attributes, xScale, yScale);
    ModelLock lock(*this);
    setVideoSource(text ? text : "");
    return true;
}

void DigitalVideo::executeCommand(CommandData& command)
{
    if (command.id != c_videoSourceCommand) {
        Model::executeCommand(command);
        return;
    }
    CmdTextRecord& source = command.record<CmdTextRecord>();
    source.text[CommandData::c_textSize - 1] = '\0';
    {
        ModelLock lock(*this);
        m_videoSource = GfString(source.text);
    }
    // The state changes streams as "^SDM" makes it: the one it showed is
    // left, a new one subscribed while the window is on screen.
    if (State* state = getCurrentState()) {
        CommandData stream;
        stream.clear();
        stream.id = c_streamCommand;
        // The source text ends within its record (set above); the name is
        // that text and its end.
        char* name = stream.record<CmdMediaSourceRecord>().name;
        const size_t length = ::strnlen(source.text, CommandData::c_textSize - 1);
        std::memcpy(name, source.text, length);
        name[length] = '\0';
        state->executeCommand(stream);
    }
    ModelPanelInterface::get()->updateMediaFills(true);
}

void DigitalVideo::setVideoSource(const char* source)
{
    m_videoSource = GfString(source);
    // The state is what the media manager shows a stream in.
    if (State* state = getCurrentState())
        state->setStreamAddress(m_videoSource);
}

DigitalVideoView* DigitalVideo::getVideoView() const
{
    return dynamic_cast<DigitalVideoView*>(getView());
}

GfString DigitalVideo::getVideoSource() const
{
    ModelLock lock(*this);
    return m_videoSource;
}

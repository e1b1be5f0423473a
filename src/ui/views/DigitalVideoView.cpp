/*
 * Builds up to two controllers from the model's codes and strings, passes them the client area and
 * mouse events, and paints the key colour and the code labels. createControllers changes the
 * shared set under m_controllersLock; the methods that use the controllers work on a copy from
 * controllers(), so no controller is called with that lock held.
 */
#include "ui/views/DigitalVideoView.h"

#include "graphics/GfPainter.h"
#include "settings/LocalInfo.h"
#include "ui/controllers/ChannelController.h"
#include "ui/controllers/StringOutputController.h"
#include "ui/widgets/DigitalVideo.h"
#include "ui/widgets/State.h"

#include <algorithm>

DigitalVideoView::DigitalVideoView(DigitalVideo* model, View* parent)
    : View(model, parent)
    , m_video(model)
{
}

DigitalVideoView::~DigitalVideoView() = default;

DigitalVideoView::Controllers DigitalVideoView::controllers() const
{
    // The copied shared pointers keep a controller alive for the caller even if createControllers
    // drops it meanwhile.
    std::lock_guard lock(m_controllersLock);
    return m_controllers;
}

void DigitalVideoView::createControllers()
{
    bool channel, outputs;
    {
        ModelLock lock(*m_video);
        channel = m_video->getChannelCode() != 0;
        outputs = !m_video->getStringOutputs().empty() || !m_video->getCommandOutputs().empty();
    }
    // Declared outside the locked scope so that a dropped string controller is released only after
    // m_controllersLock is free.
    Controllers dropped;
    {
        std::lock_guard lock(m_controllersLock);
        if (channel && !m_controllers.channel)
            m_controllers.channel = std::make_shared<ChannelController>(m_video);
        // Moving the pointer out leaves the member null, so a later call that finds outputs again
        // builds a new controller.
        if (!outputs)
            dropped.strings = std::move(m_controllers.strings);
        else if (!m_controllers.strings)
            m_controllers.strings = std::make_shared<StringOutputController>(m_video);
    }
}

bool DigitalVideoView::hasControllers() const
{
    const Controllers c = controllers();
    return c.channel || c.strings;
}

void DigitalVideoView::updateGeometry()
{
    calcRect();
    const GfRect client = getClientRect();
    const Controllers c = controllers();
    if (c.channel)
        c.channel->setRect(client);
    if (c.strings)
        c.strings->setRect(client);
}

void DigitalVideoView::dispatchToControllers(MouseEvent* event)
{
    const Controllers c = controllers();
    if (c.channel)
        c.channel->handleMouseEvent(event);
    if (c.strings)
        c.strings->handleMouseEvent(event);
}

void DigitalVideoView::draw(GfPainter& painter)
{
    ModelLock lock(*m_video);
    GfRect saved;
    painter.getClip(saved);
    // Painting is limited to the overlap of the caller's clip and this view: a clip of 0 to 799
    // and a view of 700 to 899 give 700 to 799.
    const GfRect clip { std::max(saved.left, left), std::max(saved.top, top), std::min(saved.right, right),
        std::min(saved.bottom, bottom) };
    painter.setClip(clip);
    if (isVisible() && isOnScreen()) {
        const uint8_t alpha = getAlpha();
        // The video plane lies under the screen: the key colour is the hole
        // it shows through.
        const State* state = m_video->getCurrentState();
        if (state && state->getVideoWindow() != 0 && !isTransparent(effectiveFill(*state)))
            painter.fillRect(*this, effectiveFill(*state), alpha);
        // The labels come after the fill so that they stay readable over the key colour, and a
        // code of 0 gets no label.
        if (LocalInfo::getInstance()->get(&LocalRecord::functionShow) != 0) {
            if (const uint16_t code = m_video->getChannelCode())
                painter.drawCornerLabel(*this, 0, m_video->getChannelPort(), code, 0);
            if (const uint16_t code = m_video->getAddressCode())
                painter.drawCornerLabel(*this, 3, m_video->getAddressPort(), code, 0);
        }
    }
    painter.setClip(saved);
}

GfImage* DigitalVideoView::drawState(State*, bool)
{
    return nullptr;
}

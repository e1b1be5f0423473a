/*
 * Maps video fill codes to the base class's colour and window lookups, and passes the expansion
 * box's operations on to the card manager. Cards are fetched for the length of one call and not
 * kept, so a call copes with a card that has gone: the message falls back to text B and a
 * rectangle is dropped.
 */
#include "media/IMXPhalVideo.h"

#include "media/CardBase.h"
#include "media/CardManager.h"

IMXPhalVideo::IMXPhalVideo(CardManager* manager)
    : m_cardManager(manager)
{
    m_streamUrl = c_boxStreamUrl;
}

uint32_t IMXPhalVideo::getColorGraphic(int fill)
{
    return fill == c_streamFill || fill == c_boxFill ? PHALVideoRGB::getColorGraphic(1)
                                                     : PHALVideoRGB::getColorGraphic(fill);
}

uint8_t IMXPhalVideo::getGraphicFillSlot(int fill)
{
    return fill == c_streamFill || fill == c_boxFill ? 0 : PHALVideoRGB::getGraphicFillSlot(fill);
}

int IMXPhalVideo::getNumSlots()
{
    return m_cardManager->getNumActiveSlots();
}

GfString IMXPhalVideo::videoOperation9()
{
    return m_cardManager->getText();
}

GfString IMXPhalVideo::videoOperation14(int, int)
{
    CardBase* card = m_cardManager->getCard(0);
    return card ? card->getMessage() : m_textB;
}

bool IMXPhalVideo::sendCardCommand(uint8_t slot, const char* command, bool allowQuery)
{
    return m_cardManager->sendCommand(slot, command, allowQuery);
}

// The slot argument is ignored: the rectangle goes to the card of slot 0. The lock is taken after
// the lookup and covers only setVideoRect.
void IMXPhalVideo::vrSetRect(uint8_t, int x, int y, int width, int height)
{
    CardBase* card = m_cardManager->getCard(0);
    if (card == nullptr)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    card->setVideoRect(x, y, width, height);
}

int IMXPhalVideo::getSlotInput(int slot)
{
    return m_cardManager->getSlotInput(slot);
}

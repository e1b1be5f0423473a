/*
 * Asks the manager afresh on each call and keeps no state of its own.
 */
#include "media/CardExpansionBox.h"

#include "media/CardDigitalVideo.h"
#include "media/CardManager.h"

CardExpansionBox::CardExpansionBox(CardManager* cards)
    : m_cards(cards)
{
}

bool CardExpansionBox::running() const
{
    return m_cards->started();
}

std::string CardExpansionBox::baseUrl() const
{
    // With no active card, or one of another class, the URL is empty.
    auto* card = dynamic_cast<CardDigitalVideo*>(m_cards->activeCard());
    return card ? std::string(card->getBaseUrl()) : std::string();
}

void CardExpansionBox::reboot()
{
    m_cards->sendCommand(0, "reboot", false);
}

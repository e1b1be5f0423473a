// The expansion box of a card manager, for the firmware installer: the
// manager's state, its active card's base URL and the reboot command to the
// card of slot 0.
#pragma once

#include "vorp/ExpansionBoxInterface.h"

class CardManager;

class CardExpansionBox : public ExpansionBoxInterface {
public:
    // Not owned; the manager outlives the box.
    explicit CardExpansionBox(CardManager* cards);

    bool running() const override;
    std::string baseUrl() const override;
    void reboot() override;

private:
    CardManager* m_cards;
};

// The program's panel on the channel and address dispatchers: the port-0
// router whose pushes of 74, 75 and 78 open the keyboard, keypad and virtual
// keyboard popups on the current page, and what is shown for address
// look-ups. Undone when the panel goes.
#pragma once

#include "event/Router.h"
#include "event/ShownParentsInterface.h"
#include "ui/panel/PanelServices.h"

#include <atomic>
#include <cstdint>

class PanelPageControl;
class PanelPageStore;

class PanelDispatchLinks final : public Router, public ShownParentsInterface {
public:
    static constexpr uint16_t c_keyboardChannel = 74;
    static constexpr uint16_t c_keypadChannel = 75;
    static constexpr uint16_t c_virtualKeyboardChannel = 78;

    // The popup names are the setup pages' (services).
    PanelDispatchLinks(PanelPageStore& store, PanelPageControl& pages, const PanelServices& services)
        : m_store(store)
        , m_pages(pages)
        , m_services(services)
    {
    }
    ~PanelDispatchLinks() override;
    void connect();
    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void shownParents(const AddressElement*& page, const AddressElement*& popup) override;

private:
    PanelPageStore& m_store;
    PanelPageControl& m_pages;
    const PanelServices& m_services;
    std::atomic<bool> m_connected { false };
};

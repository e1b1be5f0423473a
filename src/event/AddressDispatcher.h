// The directory of panel commands addressed to elements: models register
// under (port, address code) when a project loads, in the base class's element
// map, and the command groups hand each parsed command to every model under
// its (port, address), or to one of its states. It also answers which model
// stands for an address, preferring one on the page shown.
//
// With a proxy port P set, (P, address) reaches the models of (0, address),
// the setup pages.
//
// Everything runs under the dispatcher mutex (models execute commands with it
// held; it is recursive, so a model may look up other addresses).
#pragma once

#include "event/AddressElement.h"
#include "event/Dispatcher.h"

#include <atomic>
#include <cstdint>

class CommandData;
class ShownParentsInterface;

class AddressDispatcher : public Dispatcher {
public:
    static constexpr int c_allStates = 32767;

    static AddressDispatcher* getInstance();
    static AddressDispatcher* m_AddressDispatcherInstance;

    // The program has one, from getInstance; tests make their own.
    AddressDispatcher() = default;

    // Where getElement learns what is shown; not owned. Without one, nothing
    // counts as shown.
    void setShownParents(ShownParentsInterface* shown) { m_shown.store(shown); }

    // AddressElement::executeCommand of every model under the address, in
    // registration order; the count of models reached.
    int executeCommand(uint16_t port, uint16_t address, CommandData& command);
    // AddressElement::executeStateCommand of every model under the address.
    int executeStateCommand(uint16_t port, uint16_t address, int state, CommandData& command);
    // Without preferVisible the first model under the address. With it the
    // first whose parent is the current page or its focusable popup, else the
    // last one. Null when the address has none.
    AddressElement* getElement(uint16_t port, uint16_t address, bool preferVisible);

    // The key of the address, after the proxy port.
    int32_t addressKey(uint16_t port, uint16_t address);

private:
    std::atomic<ShownParentsInterface*> m_shown { nullptr };
};

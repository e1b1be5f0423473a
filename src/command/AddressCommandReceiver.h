// Delivery to the elements registered with the address dispatcher.
#pragma once

#include "command/CommandReceiver.h"

class AddressDispatcher;

class AddressCommandReceiver : public CommandReceiver {
public:
    // Delivers to dispatcher (not owned).
    explicit AddressCommandReceiver(AddressDispatcher* dispatcher);
    void executeCommand(uint16_t port, uint16_t address, CommandData& data) override;
    void executeStateCommand(uint16_t port, uint16_t address, int state, CommandData& data) override;

private:
    AddressDispatcher* m_dispatcher;
};

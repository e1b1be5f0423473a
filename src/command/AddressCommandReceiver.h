// Delivery to the elements registered with the address dispatcher.
#pragma once

#include "command/CommandReceiver.h"

class AddressDispatcher;

class AddressCommandReceiver : public CommandReceiver {
public:
    // Null: the dispatcher instance.
    explicit AddressCommandReceiver(AddressDispatcher* dispatcher = nullptr);
    void executeCommand(uint16_t port, uint16_t address, CommandData& data) override;
    void executeStateCommand(uint16_t port, uint16_t address, int state, CommandData& data) override;

private:
    AddressDispatcher* m_dispatcher;
};

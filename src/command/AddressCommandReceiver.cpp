#include "command/AddressCommandReceiver.h"

#include "event/AddressDispatcher.h"

static_assert(AddressDispatcher::c_allStates == CommandReceiver::c_allStates);

AddressCommandReceiver::AddressCommandReceiver(AddressDispatcher* dispatcher)
    : m_dispatcher(dispatcher)
{
}

void AddressCommandReceiver::executeCommand(uint16_t port, uint16_t address, CommandData& data)
{
    m_dispatcher->executeCommand(port, address, data);
}

void AddressCommandReceiver::executeStateCommand(uint16_t port, uint16_t address, int state, CommandData& data)
{
    m_dispatcher->executeStateCommand(port, address, state, data);
}

#include "command/AddressCommandReceiver.h"

#include "base/Logger.h"
#include "command/CommandButton.h"
#include "event/AddressDispatcher.h"
#include "event/CommandData.h"

static_assert(AddressDispatcher::c_allStates == CommandReceiver::c_allStates);

AddressCommandReceiver::AddressCommandReceiver(AddressDispatcher* dispatcher)
    : m_dispatcher(dispatcher)
{
}

void AddressCommandReceiver::executeCommand(uint16_t port, uint16_t address, CommandData& data)
{
    // A subpage command that reaches no viewer changes nothing on screen:
    // said so, since the page file lacks the viewer the sender counts on.
    if (m_dispatcher->executeCommand(port, address, data) == 0
        && CommandButton::recordKind(data.id) == CommandButton::RecordKind::Subpage)
        Logger::Instance()->Log(LogCat::Command, LogLevel::Warn,
            "AddressCommandReceiver::executeCommand no subpage viewer at port %u address %u", port, address);
}

void AddressCommandReceiver::executeStateCommand(uint16_t port, uint16_t address, int state, CommandData& data)
{
    m_dispatcher->executeStateCommand(port, address, state, data);
}

#include "program/IMXPHALVorpLink.h"

#include "vorp/VORPManager.h"
#include "vorp/VorpStack.h"
#include "vorp/VorpTransport.h"

#include <string>

void IMXPHALVorpLink::setTransportsEnabled(uint32_t mask, bool enabled)
{
    m_manager.setTransportsEnabled(mask, enabled);
}

void IMXPHALVorpLink::enableTransports(uint32_t mask, bool enabled)
{
    m_manager.enableTransports(mask, enabled);
}

void IMXPHALVorpLink::restartTransports()
{
    m_manager.restartTransports();
}

const char* IMXPHALVorpLink::getCurrentInterfaceName()
{
    // The transport's name is copied out under its own lock; each asking
    // thread keeps its copy.
    thread_local std::string name;
    VorpStack* stack = m_manager.getStack();
    VorpTransport* transport = stack ? stack->getCurrentTransport() : nullptr;
    name = transport ? transport->getInterfaceName() : std::string();
    return name.c_str();
}

void IMXPHALVorpLink::addPort(uint16_t port, int flag)
{
    m_manager.addPort(port, flag != 0);
}

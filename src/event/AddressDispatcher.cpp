#include "event/AddressDispatcher.h"

#include "event/ShownParentsInterface.h"

AddressDispatcher* AddressDispatcher::m_AddressDispatcherInstance = nullptr;

AddressDispatcher* AddressDispatcher::getInstance()
{
    static AddressDispatcher* const instance = m_AddressDispatcherInstance = new AddressDispatcher();
    return instance;
}

int32_t AddressDispatcher::addressKey(uint16_t port, uint16_t address)
{
    const uint16_t proxy = getProxyPort();
    return elementKey(proxy != 0 && port == proxy ? 0 : port, address);
}

int AddressDispatcher::executeCommand(uint16_t port, uint16_t address, CommandData& command)
{
    int reached = 0;
    callElements(addressKey(port, address), [&](VORPNotification* element) {
        if (auto* model = dynamic_cast<AddressElement*>(element)) {
            model->executeCommand(command);
            ++reached;
        }
    });
    return reached;
}

int AddressDispatcher::executeStateCommand(uint16_t port, uint16_t address, int state, CommandData& command)
{
    callElements(addressKey(port, address), [&](VORPNotification* element) {
        if (auto* model = dynamic_cast<AddressElement*>(element))
            model->executeStateCommand(state, command);
    });
    return 0;
}

AddressElement* AddressDispatcher::getElement(uint16_t port, uint16_t address, bool preferVisible)
{
    // Read before the dispatcher mutex: the panel takes locks of its own.
    const AddressElement* page = nullptr;
    const AddressElement* popup = nullptr;
    if (preferVisible)
        if (ShownParentsInterface* shown = m_shown.load())
            shown->shownParents(page, popup);
    AddressElement* found = nullptr;
    AddressElement* last = nullptr;
    callElements(addressKey(port, address), [&](VORPNotification* element) {
        auto* model = dynamic_cast<AddressElement*>(element);
        if (!model || found)
            return;
        last = model;
        const AddressElement* parent = model->getParent();
        if (!preferVisible || (parent && (parent == page || parent == popup)))
            found = model;
    });
    return found ? found : last;
}

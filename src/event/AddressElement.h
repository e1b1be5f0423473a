// The face of a panel element that panel commands reach by port and address
// code. The panel's Model implements it; the address dispatcher, below the
// panel object model, knows elements only through it.
#pragma once

#include "event/VORPNotification.h"

class CommandData;

class AddressElement : public VORPNotification {
public:
    // Executes a parsed panel command on the element.
    virtual void executeCommand(CommandData& command) = 0;
    // The same on one visual state; 32767 stands for all of them.
    virtual void executeStateCommand(int state, CommandData& command) = 0;
    // The page or popup holding the element.
    virtual AddressElement* getParent() const = 0;
};

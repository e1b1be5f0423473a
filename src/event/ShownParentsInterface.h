// What the panel shows now, for the address dispatcher's choice of a visible
// element: the panel implements it.
#pragma once

class AddressElement;

class ShownParentsInterface {
public:
    virtual ~ShownParentsInterface() = default;

    // The current page, and its topmost shown popup that can take the
    // navigation focus; either may be null.
    virtual void shownParents(const AddressElement*& page, const AddressElement*& popup) = 0;
};

// The position of a panel that lifts, as other libraries read it: raised
// until its position sensor reports it lowered, and always raised on a panel
// without one. The panel's input keeps it; the program hands this view of it
// to the services that ask.
#pragma once

class PanelLift {
public:
    virtual bool isFlippedUp() const = 0;

protected:
    ~PanelLift() = default;
};

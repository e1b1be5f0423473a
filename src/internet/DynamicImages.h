// The dynamic-image service the program installs for the panel
// (DynamicImageInterface): it makes URL resources and hands the page flips'
// queue drop to the image broker.
#pragma once

#include "base/TimerInterface.h"
#include "ui/panel/DynamicImageInterface.h"

class TimerManager;

class DynamicImages : public DynamicImageInterface {
public:
    // Resources' timers on the program's manager, or on the given one.
    explicit DynamicImages(TimerManager& timers = programTimers());

    std::shared_ptr<URLInterface> createResource(const GfString& name) override;
    void clearResourceQueue() override;

private:
    TimerManager& m_timers;
};

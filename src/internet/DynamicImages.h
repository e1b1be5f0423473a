// The dynamic-image service the program installs for the panel
// (DynamicImageInterface): it makes URL resources and hands the page flips'
// queue drop to the image broker.
#pragma once

#include "internet/UrlServices.h"
#include "ui/panel/DynamicImageInterface.h"

class TimerManager;

class DynamicImages : public DynamicImageInterface {
public:
    // Resources made over the services given, with their timers on the
    // manager given.
    DynamicImages(const UrlServices& services, TimerManager& timers);

    std::shared_ptr<URLInterface> createResource(const GfString& name) override;
    void clearResourceQueue() override;

private:
    UrlServices m_services;
    TimerManager& m_timers;
};

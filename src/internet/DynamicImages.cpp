#include "internet/DynamicImages.h"

#include "internet/ImageBroker.h"
#include "internet/URL.h"

DynamicImages::DynamicImages(const UrlServices& services, TimerManager& timers)
    : m_services(services)
    , m_timers(timers)
{
}

std::shared_ptr<URLInterface> DynamicImages::createResource(const GfString& name)
{
    return URL::create(name, m_services, m_timers);
}

void DynamicImages::clearResourceQueue()
{
    ImageBroker::getInstance()->clearResourceQueue();
}

#include "internet/DynamicImages.h"

#include "internet/ImageBroker.h"
#include "internet/URL.h"

DynamicImages::DynamicImages(TimerManager& timers)
    : m_timers(timers)
{
}

std::shared_ptr<URLInterface> DynamicImages::createResource(const GfString& name)
{
    return URL::create(name, m_timers);
}

void DynamicImages::clearResourceQueue()
{
    ImageBroker::getInstance()->clearResourceQueue();
}

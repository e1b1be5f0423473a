#include "ui/panel/DynamicImageInterface.h"

#include <atomic>

namespace {

std::atomic<DynamicImageInterface*> g_service { nullptr };

} // namespace

DynamicImageInterface* DynamicImageInterface::get()
{
    return g_service.load();
}

void DynamicImageInterface::set(DynamicImageInterface* service)
{
    g_service.store(service);
}

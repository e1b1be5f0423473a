#include "telnet/TelnetLink.h"

#include <atomic>

namespace {

TelnetLink c_none;
std::atomic<TelnetLink*> g_link { nullptr };

} // namespace

TelnetLink* TelnetLink::get()
{
    TelnetLink* link = g_link.load();
    return link ? link : &c_none;
}

void TelnetLink::set(TelnetLink* link)
{
    g_link.store(link);
}

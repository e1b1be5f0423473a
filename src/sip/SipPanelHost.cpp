/*
 * Holds the installed host in one atomic pointer and answers with a built-in default object when
 * none is set.
 */
#include "sip/SipPanelHost.h"

#include <atomic>

namespace {

SipPanelHost c_defaults;
std::atomic<SipPanelHost*> g_host { nullptr };

} // namespace

SipPanelHost* SipPanelHost::get()
{
    SipPanelHost* host = g_host.load();
    return host ? host : &c_defaults;
}

void SipPanelHost::set(SipPanelHost* host)
{
    g_host.store(host);
}

#include "sip/ztstun_binding.h"

#include "sip/ztsdp.h"
#include "sip/ztsip_dialog.h"
#include "sip/ztsip_service.h"
#include "sip/ztsip_trace.h"
#include "sip/ztstun.h"

#include <cstring>

#define ZTSIP_THIS_FILE ZTSIP_FILE_STUN

namespace {

ztstun_binding takeWaiting(ztstun_block& b)
{
    ztstun_binding w = b.waiting[0];
    std::memmove(b.waiting, b.waiting + 1, sizeof b.waiting[0] * (size_t)(b.waiting_count - 1));
    --b.waiting_count;
    return w;
}

// The mapping's own transport block: the service's address with the RTP
// port, towards the STUN server, on a datagram slot that the poll passes read.
bool openBlock(ztsip_serv* s, uint16_t port)
{
    ztsip_xport_block& x = s->stun.binding_block;
    x = {};
    x.service = s;
    x.local = s->block.local;
    x.local.port = port;
    x.next_hop = s->stun.server;
    x.flags = ZTSIP_BLOCK_LOCAL_KNOWN | ZTSIP_BLOCK_NEXT_HOP_KNOWN;
    x.kind = ZTSIP_KIND_UDP;
    // All slots taken: this port goes out unmapped rather than the stack
    // restarting under the calls it carries.
    ztsip_soc* slot = ztsip_osa_slot_new(s, ztsip_net_soc_callback, ZTSIP_SOC_DGRAM);
    if (!slot) {
        ZTSIP_TRACE1(port);
        return false;
    }
    slot->refs = 1;
    if (ztsip_net_open(slot, &x.local, &x.next_hop) != 0) {
        ZTSIP_TRACE1(port);
        ztsip_net_release(slot);
        return false;
    }
    x.dgram = slot;
    return true;
}

} // namespace

void ztstun_media_binding(ztsip_dialog* d, int medium, uint16_t port)
{
    ztsip_serv* s = d->service;
    if (medium < 0 || medium >= c_ztsdpMaxMedia)
        return;
    d->media_public[medium] = 0;
    ztstun_block& b = s->stun;
    if (!s->stun_enabled || b.server.family != 1 || s->block.local.family != 1)
        return;
    if (b.waiting_count == c_ztstunWaiting) {
        ZTSIP_TRACE1(port);
        return;
    }
    b.waiting[b.waiting_count++] = { d, medium, port };
    // Otherwise it starts when the discovery or the mapping running ends.
    if (b.state == ZTSTUN_STATE_DONE)
        ztstun_binding_next(s);
}

bool ztstun_binding_next(ztsip_serv* s)
{
    ztstun_block& b = s->stun;
    while (b.waiting_count) {
        ztstun_binding w = takeWaiting(b);
        if (!ztsip_dlg_alive(s, w.dialog) || !openBlock(s, w.port))
            continue;
        b.binding = w;
        b.state = ZTSTUN_STATE_MAPPING;
        b.target = b.server;
        s->block.flags |= ZTSIP_BLOCK_STUN_RUNNING;
        ztstun_send_request(1, s);
        return true;
    }
    return false;
}

void ztstun_binding_answered(ztsip_serv* s, uint16_t publicPort)
{
    ztstun_binding& w = s->stun.binding;
    if (w.dialog && ztsip_dlg_alive(s, w.dialog))
        w.dialog->media_public[w.medium] = publicPort;
}

void ztstun_binding_close(ztsip_serv* s)
{
    ztstun_block& b = s->stun;
    if (b.binding_block.dgram)
        ztsip_serv_close_xport_cb(&b.binding_block);
    b.binding = {};
}

const ztsip_soc* ztstun_binding_slot(const ztsip_serv* s)
{
    return s->stun.state == ZTSTUN_STATE_MAPPING ? s->stun.binding_block.dgram : nullptr;
}

void ztstun_forget_dialog(ztsip_dialog* d)
{
    ztstun_block& b = d->service->stun;
    if (b.binding.dialog == d)
        b.binding.dialog = nullptr;
    int kept = 0;
    for (int i = 0; i < b.waiting_count; ++i)
        if (b.waiting[i].dialog != d)
            b.waiting[kept++] = b.waiting[i];
    b.waiting_count = kept;
}

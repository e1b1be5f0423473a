#include "sip/ztsip_service.h"
#include "sip/ztsip_stats.h"

#include "sip/ztsip_register.h"

#include "sip/ztdns.h"
#include "sip/ztsdp.h"
#include "sip/ztsip_dialog.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_trace.h"
#include "sip/ztsip_transaction.h"

#include "kv/KvMutex.h"

#include <cstdlib>
#include <cstring>

#define ZTSIP_THIS_FILE ZTSIP_FILE_SERVICE

namespace {

struct Module {
    int group = -1;
    ztsip_serv* services = nullptr;
    KvMutex* lock = nullptr;
    uint8_t trace_level = 0;
};

Module s_module;

bool listed(ztsip_serv* service)
{
    for (ztsip_serv* s = s_module.services; s; s = s->next)
        if (s == service)
            return true;
    return false;
}

void unlinkService(ztsip_serv* service)
{
    for (ztsip_serv** p = &s_module.services; *p; p = &(*p)->next) {
        if (*p == service) {
            *p = service->next;
            return;
        }
    }
}

// Media of the line's description get RTP ports 50000, 50002, 50000, ...
void numberMedia(ztsip_serv* service)
{
    service->next_rtp_port = 49998;
    if (!service->sdp)
        return;
    uint16_t port = 0;
    for (int i = 0; i < service->sdp->media_count && i < c_ztsdpMaxMedia; ++i) {
        port = (port == 0 || port >= 50002) ? 50000 : (uint16_t)(port + 2);
        if (service->sdp->media[i])
            service->sdp->media[i]->port = port;
        service->next_rtp_port = port;
    }
}

// An IPv4 literal of the transport record into an address; false when the
// text is no dotted IPv4 address (a name would need the resolver).
bool literal(const char* text, uint16_t length, ztsip_addr* addr)
{
    if (!text || !length || length > 63 || ztsip_net_host_type(text, length) != 1)
        return false;
    char buf[64];
    std::memcpy(buf, text, length);
    buf[length] = 0;
    return ztsip_osa_str_to_addr(buf, addr) == 0;
}

// The listener opens as soon as the local address is known, before any
// look-up of the next hop: a service made again (a restart without a
// registrar, every half minute) listens at once, not only once its names
// resolve.
int startListening(ztsip_serv* service)
{
    if (ztsip_tcp_listen_open(service->tcp_slot, &service->block.local) != 0) {
        ZTSIP_TRACE();
        ztsip_serv_local_status(service, ZTSIP_LOCAL_STATUS_TRANSPORT);
        return ZTSIP_ERR_LISTEN;
    }
    return 0;
}

void deleteQueriesOf(ztsip_serv* service)
{
    for (ztdns_query* q = ztdns_queries(); q;)
        q = q->context == service ? ztdns_query_delete(q) : q->next;
}

bool queriesOf(ztsip_serv* service)
{
    for (ztdns_query* q = ztdns_queries(); q; q = q->next)
        if (q->context == service)
            return true;
    return false;
}

// Completion of a service's queries: the address goes where the query was
// aimed, and a start that waited for it goes on.
void dnsResolved(void* context, ztdns_query* query, const ztdns_entry* list, int count, int error)
{
    auto* service = static_cast<ztsip_serv*>(context);
    if (error != 0 || count < 1 || !list) {
        ztdns_query_delete(query);
        ztsip_msg* m = ZTSIP_MsgCreate(1);
        if (m) {
            m->type = ZTSIP_METHOD_SERVICE_FAILURE;
            m->status_code = 1;
            m->error_code = (uint32_t)error;
            ztsip_serv_notify(service, m, nullptr);
        }
        return;
    }
    // The entry's port is the configured one, the SRV record's, or 5060.
    if (query->result == &service->block.next_hop) {
        service->block.next_hop = list[0].addr;
        service->block.flags |= ZTSIP_BLOCK_NEXT_HOP_KNOWN;
    } else if (query->result == &service->stun.server) {
        service->stun.server = list[0].addr;
    }
    ztdns_query_delete(query);
    if (service->state == ZTSIP_SERV_RUNNING) {
        ztsip_snd_msg();
        return;
    }
    if (!queriesOf(service)) {
        service->state = ZTSIP_SERV_STARTING;
        ztsip_serv_start(service);
    }
}

} // namespace

int ztsip_module_init()
{
    ztsip_osa_init();
    // The group stays taken for the life of the process; a second start
    // (after every service is gone) keeps it.
    if (s_module.group < 0)
        s_module.group = ztsip_osa_group_new();
    if (s_module.group < 0)
        ztsip_serv_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
    ztsip_tmr_init();
    s_module.services = nullptr;
    ztsip_net_init();
    if (!s_module.lock)
        s_module.lock = kvMutexCreate();
    ztsip_set_fatal_handler(ztsip_serv_fatal);
    return 0;
}

int ztsip_module_group()
{
    return s_module.group;
}

uint8_t ztsip_module_trace_level()
{
    return s_module.trace_level;
}

void ztsip_module_set_trace_level(uint8_t level)
{
    s_module.trace_level = level;
}

void ztsip_stack_lock(const char* function)
{
    kvMutexLock(s_module.lock, -1, __FILE__, __LINE__, function, "SIP stack");
}

void ztsip_stack_unlock()
{
    kvMutexUnlock(s_module.lock);
}

ztsip_serv* ztsip_serv_first()
{
    return s_module.services;
}

void ztsip_serv_notify(ztsip_serv* service, ztsip_msg* message, void* third)
{
    if (!service || !service->callback) {
        if (message && message != c_ztsipFatalMarker)
            ZTSIP_MsgDelete(message);
        return;
    }
    if (message && message != c_ztsipFatalMarker && third && third != reinterpret_cast<void*>(2))
        message->app_context = static_cast<ztsip_dialog*>(third)->app_context;
    if (third == reinterpret_cast<void*>(2) && message) {
        ZTSIP_MsgDelete(message);
        message = nullptr;
    }
    service->callback(service->app_context, message, third);
}

void ztsip_serv_local_status(ztsip_serv* service, uint16_t status)
{
    ztsip_msg* m = ZTSIP_MsgCreate(1);
    if (!m)
        return;
    m->type = ZTSIP_METHOD_LOCAL_STATUS;
    m->status_code = status;
    ztsip_serv_notify(service, m, nullptr);
}

void ztsip_serv_fatal(uint32_t error_id)
{
    ztsip_trace(error_id);
    ztsip_serv* s = s_module.services;
    if (s && s->callback)
        s->callback(s->app_context, c_ztsipFatalMarker, reinterpret_cast<void*>((uintptr_t)error_id));
}

int ZTSIP_ServiceCreate(void* app_context, ztsip_serv** service, int mode, ztsip_serv_config* config,
    ztsip_xport* xport, ztsip_serv_callback callback, ztsdp_parms* sdp, char* sdp_text, uint32_t sdp_length)
{
    ZtsipStackLocker lock(__func__);
    auto* s = static_cast<ztsip_serv*>(ztsip_calloc(1, sizeof(ztsip_serv)));
    if (!s) {
        ztsip_serv_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        return ZTSIP_ERR_NO_SERVICE;
    }
    s->app_context = app_context;
    s->mode = mode;
    s->xport = xport;
    s->config = config;
    s->callback = callback;
    s->sdp = sdp;
    s->sdp_text = sdp_text;
    s->sdp_length = sdp_length;
    s->host_type = ztsip_net_host_type(xport->local_host, xport->local_host_len);
    numberMedia(s);
    // A service of another mode is refused before it is listed: nobody could
    // delete it, and it would take the fatal reports meant for a real line.
    if (mode != 2) {
        ZTSIP_TRACE1(mode);
        ztsip_free(s);
        return ZTSIP_ERR_NO_SERVICE;
    }
    s->next = nullptr;
    ztsip_serv** tail = &s_module.services;
    while (*tail)
        tail = &(*tail)->next;
    *tail = s;

    *service = s;
    s->block.service = s;
    uint32_t family = s->host_type == 1 ? 1 : 2;
    s->block.local.family = family;
    s->block.next_hop.family = family;
    s->block.local.port = xport->local_port;
    s->block.next_hop.port = xport->next_hop_port;
    s->block.kind = (xport->protocol == 1 || xport->protocol == 2 || xport->protocol == 4) ? xport->protocol : 1;
    if (xport->dns_type == 0)
        xport->dns_type = 1;

    if (xport->dns_server && xport->dns_server_len) {
        ztsip_addr dns {};
        if (!literal(xport->dns_server, xport->dns_server_len, &dns)) {
            ZTSIP_TRACE();
            ztsip_serv_local_status(s, ZTSIP_LOCAL_STATUS_TRANSPORT);
            return ZTSIP_ERR_DNS_SERVER;
        }
        s->dns_slot = ztsip_osa_slot_new(s, ZtdnsReceiveResponse, ZTSIP_SOC_DGRAM);
        if (!s->dns_slot) {
            ZTSIP_TRACE();
            ztsip_serv_local_status(s, ZTSIP_LOCAL_STATUS_TRANSPORT);
            return ZTSIP_ERR_DNS_SERVER;
        }
        s->dns_slot->refs = 1;
        dns.port = c_ztdnsPort;
        s->dns_slot->remote = dns;
    }
    s->udp_slot = ztsip_osa_slot_new(s, ztsip_net_soc_callback, ZTSIP_SOC_DGRAM);
    if (s->udp_slot)
        s->udp_slot->refs = 1;
    s->block.dgram = s->udp_slot;
    s->tcp_slot = ztsip_osa_slot_new(s, ztsip_tcp_soc_callback, ZTSIP_SOC_STREAM);
    if (s->tcp_slot)
        s->tcp_slot->refs = 1;
    if (!s->udp_slot || !s->tcp_slot) {
        ZTSIP_TRACE();
        ztsip_serv_local_status(s, ZTSIP_LOCAL_STATUS_TRANSPORT);
        return ZTSIP_ERR_DGRAM_OPEN;
    }

    if (!literal(xport->local_host, xport->local_host_len, &s->block.local)) {
        ZTSIP_TRACE();
        return ZTSIP_ERR_LOCAL_HOST;
    }
    s->block.flags |= ZTSIP_BLOCK_LOCAL_KNOWN;
    if (int r = startListening(s))
        return r;
    if (xport->next_hop_host && xport->next_hop_host_len) {
        if (literal(xport->next_hop_host, xport->next_hop_host_len, &s->block.next_hop)) {
            s->block.flags |= ZTSIP_BLOCK_NEXT_HOP_KNOWN;
        } else {
            // A name: the start goes on when the resolver answers.
            if (!s->dns_slot || ztsip_net_host_type(xport->next_hop_host, xport->next_hop_host_len) == 1) {
                ZTSIP_TRACE();
                return ZTSIP_ERR_NEXT_HOP;
            }
            s->state = ZTSIP_SERV_DNS;
            uint16_t port = s->block.next_hop.port;
            int r = xport->dns_type == 33
                ? ztdns_query_srv(s, s->dns_slot, xport->next_hop_host, xport->next_hop_host_len, &s->block.next_hop,
                    port, s->block.kind == 2 ? 2 : 1, 0, dnsResolved, nullptr)
                : ztdns_query_host(s, s->dns_slot, xport->next_hop_host, xport->next_hop_host_len, &s->block.next_hop,
                    s->block.kind, 0, ZTDNS_STATE_ADDR, dnsResolved, nullptr);
            // The STUN server is still taken below: the start that the
            // answer resumes runs the discovery.
            if (r != 0 && !queriesOf(s))
                return ZTSIP_ERR_NEXT_HOP;
        }
    }
    if (xport->stun_server && *xport->stun_server) {
        s->stun_enabled = 1;
        uint16_t length = (uint16_t)std::strlen(xport->stun_server);
        if (!literal(xport->stun_server, length, &s->stun.server)) {
            if (!s->dns_slot || ztsip_net_host_type(xport->stun_server, length) == 1) {
                ZTSIP_TRACE();
                return ZTSIP_ERR_STUN_SERVER;
            }
            s->state = ZTSIP_SERV_DNS;
            s->stun.server.port = c_ztstunPort;
            int r = ztdns_query_host(s, s->dns_slot, xport->stun_server, length, &s->stun.server, 1, 0,
                ZTDNS_STATE_ADDR, dnsResolved, nullptr);
            if (r != 0 && !queriesOf(s))
                return ZTSIP_ERR_STUN_SERVER;
        }
        s->stun.server.family = 1;
        s->stun.server.port = c_ztstunPort;
    }
    if (s->state == ZTSIP_SERV_DNS && queriesOf(s))
        return 0;
    if (s->state == ZTSIP_SERV_RUNNING)
        return 0;
    s->state = ZTSIP_SERV_STARTING;
    return ztsip_serv_start(s);
}

int ztsip_serv_start(ztsip_serv* service)
{
    switch (service->xport->socket_use) {
    case 1:
        // The transport needs no start of ours.
        break;
    case 2:
    case 3:
        if (ztsip_net_open(service->udp_slot, &service->block.local, &service->block.next_hop) != 0) {
            ZTSIP_TRACE();
            ztsip_serv_local_status(service, ZTSIP_LOCAL_STATUS_TRANSPORT);
            return ZTSIP_ERR_DGRAM_OPEN;
        }
        service->state = ZTSIP_SERV_RUNNING;
        break;
    default:
        ZTSIP_TRACE1(service->xport->socket_use);
        return ZTSIP_ERR_SOCKET_USE;
    }
    // The discovery holds the line's sends until it knows the NAT, and
    // registers the line when it ends.
    if (service->stun_enabled) {
        ztstun_start(service);
    } else if (service->config && service->config->register_flag) {
        ztsip_snd_msg();
        return ztsip_ua_register(service);
    }
    ztsip_snd_msg();
    return 0;
}

int ZTSIP_ServiceDelete(ztsip_serv* service)
{
    ZtsipStackLocker lock(__func__);
    if (!service || !listed(service)) {
        ZTSIP_TRACE();
        return ZTSIP_ERR_NO_SERVICE;
    }
    if (service->reg_timer) {
        ztsip_tmr_cancel(service->reg_timer);
        service->reg_timer = nullptr;
    }
    deleteQueriesOf(service);
    ztstun_stop(service);
    // What waits to leave goes with the service; then the dialogs, each
    // dropping its own references to the service's slots.
    ztsip_net_drop_service(service);
    while (service->dialogs)
        ztsip_dlg_delete(service->dialogs);
    ztsip_net_drop_service(service);
    ztsip_soc* slots = ztsip_osa_slots();
    for (int i = 0; i < c_ztsipSlotCount; ++i) {
        ztsip_soc* slot = &slots[i];
        if (slot->callback && slot->owner == service) {
            slot->refs = 1;
            ztsip_net_release(slot);
        }
    }
    unlinkService(service);
    ztsip_free(service);
    return 0;
}

int ZTSIP_StackPoll()
{
    ZtsipStackLocker lock(__func__);
    int r = ztsip_osa_poll();
    ztsip_tmr_expiry();
    return r;
}

ZtsipStackStats ZTSIP_StackStats()
{
    ZtsipStackLocker lock(__func__);
    return { ztsip_stats_memory(), dialog_debug, tact_debug };
}

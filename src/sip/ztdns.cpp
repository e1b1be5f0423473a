/*
 * Resolves SIP servers with an asynchronous state machine. Starting a query links it into one
 * module list, encodes its name, opens its socket if needed and sends; after that the timer
 * handler or ZtdnsReceiveResponse moves it on. An SRV answer yields an address from the same
 * packet or sends the same query round again in the address state. Results and errors reach the
 * owner through the callback, and nothing here touches the query afterwards, so the callback may
 * delete it. A finished query stays linked until ztdns_query_delete.
 */
#include "sip/ztdns.h"

#include "sip/ztsip_osa.h"
#include "sip/ztsip_service.h"
#include "sip/ztsip_tmr.h"
#include "sip/ztsip_trace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/random.h>
#include <vector>

#define ZTSIP_THIS_FILE ZTSIP_FILE_DNS

namespace {

constexpr uint32_t c_firstTimeoutMs = 3000;
constexpr uint32_t c_maxTimeoutMs = 15000;
constexpr int c_maxRetransmissions = 5;
constexpr uint32_t c_maxDatagram = 2048;
constexpr uint32_t c_minResponse = 19;
// More pointers than a name of 1024 bytes can hold labels: a chain that
// long loops.
constexpr int c_maxPointers = 128;

enum : uint16_t {
    TYPE_A = 1,
    TYPE_NS = 2,
    TYPE_CNAME = 5,
    TYPE_SOA = 6,
    TYPE_AAAA = 28,
    TYPE_SRV = 33,
    TYPE_NAPTR = 35
};

struct Module {
    ztdns_query* queries = nullptr;
    int count = 0;
    uint8_t trace_level = 0;
};

// Nothing here locks the list, so callers must not start, delete or answer queries at the same
// time.
Module s_dns;

// A decoded record; only what the resolver uses is kept.
struct Record {
    // Names are kept in expanded label form, length bytes included, so they can be compared with
    // or copied to a query's label directly.
    uint8_t owner[c_ztdnsMaxName];
    uint32_t owner_length;
    uint16_t type;
    uint32_t ipv4; // A, network order
    bool has_addr;
    uint16_t priority, weight, port; // SRV
    uint8_t target[c_ztdnsMaxName];
    // Set for SRV only; for the other types the target is expanded just to check it.
    uint32_t target_length;
};

struct Answer {
    uint16_t id;
    uint8_t rcode;
    uint16_t qd, an, ns, ar;
    // Answer, authority and additional records in packet order: the first an entries are the
    // answers.
    std::vector<Record> records;
};

uint16_t get16(const uint8_t* p)
{
    return (uint16_t)((p[0] << 8) | p[1]);
}

// Never returns the previous id, so a late reply to an earlier transmission cannot match. The
// fallback adds 1 to 32768 modulo 65536, which cannot come back to the same value either.
uint16_t randomId(uint16_t previous)
{
    uint16_t id = previous;
    while (id == previous) {
        if (::getrandom(&id, sizeof id, 0) != (ssize_t)sizeof id)
            id = (uint16_t)(previous + 1 + (std::rand() & 0x7FFF));
    }
    return id;
}

// Compares names in label form without regard to ASCII case. Length bytes are at most 63, below
// 'A' (65), so the folding never alters them.
bool sameLabel(const uint8_t* a, uint32_t alen, const uint8_t* b, uint32_t blen)
{
    if (alen != blen)
        return false;
    for (uint32_t i = 0; i < alen; ++i) {
        uint8_t x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = (uint8_t)(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = (uint8_t)(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

uint16_t typeOfState(int state)
{
    switch (state) {
    case ZTDNS_STATE_NAPTR:
        return TYPE_NAPTR;
    case ZTDNS_STATE_SRV:
        return TYPE_SRV;
    case ZTDNS_STATE_AAAA:
        return TYPE_AAAA;
    case ZTDNS_STATE_NS:
        return TYPE_NS;
    default:
        return TYPE_A;
    }
}

void timerHandler(void* context, uint32_t tag, uint32_t duration);

int sendQuery(ztdns_query* q, uint16_t type)
{
    // Every transmission gets a new id, and the type is remembered because the reply's question is
    // checked against both label and type.
    q->id = randomId(q->id);
    q->sent_type = type;
    // Header, longest label and the four bytes of type and class: even a full 1024-byte SRV target
    // fits.
    uint8_t msg[12 + c_ztdnsMaxName + 4];
    std::memset(msg, 0, 12);
    msg[0] = (uint8_t)(q->id >> 8);
    msg[1] = (uint8_t)q->id;
    msg[2] = 0x01; // recursion desired
    msg[5] = 1; // one question
    std::memcpy(msg + 12, q->label, q->label_length);
    uint32_t n = 12 + q->label_length;
    msg[n++] = (uint8_t)(type >> 8);
    msg[n++] = (uint8_t)type;
    msg[n++] = 0;
    msg[n++] = 1; // IN
    if (!q->socket || q->socket->kind != ZTSIP_SOC_DGRAM) {
        ZTSIP_TRACE();
        return EINVAL;
    }
    int err = 0;
    long sent = ztsip_osa_sendto(q->socket->fd, msg, n, &q->server, &err);
    if (sent != (long)n) {
        ZTSIP_TRACE1(err);
        if (ztsip_serv* first = ztsip_serv_first())
            ztsip_serv_local_status(first, ZTSIP_LOCAL_STATUS_TRANSPORT);
        return err ? err : EIO;
    }
    return 0;
}

void startTimer(ztdns_query* q)
{
    // A query moving from SRV to its address round still has the first round's timer running; it
    // must go, or two timers would drive one query.
    if (q->timer)
        ztsip_tmr_cancel(q->timer);
    q->timer = ztsip_tmr_start(q, c_ztdnsTimerTag, q->timeout_ms, timerHandler);
}

// Ends the query with an error. The timer is cancelled first, so no retransmission follows, and
// the callback comes last because it may free q.
void fail(ztdns_query* q, int error)
{
    if (q->timer) {
        ztsip_tmr_cancel(q->timer);
        q->timer = nullptr;
    }
    if (q->callback)
        q->callback(q->context, q, nullptr, 0, error);
}

// Sends in the query's state and arms the first time-out; a failed send
// goes to the callback.
int sendFirst(ztdns_query* q)
{
    // Each round starts afresh: the address lookup after an SRV answer gets the full set of
    // transmissions again.
    q->timeout_ms = c_firstTimeoutMs;
    q->retransmissions = 0;
    int err = sendQuery(q, typeOfState(q->state));
    if (err) {
        fail(q, err);
        return err;
    }
    startTimer(q);
    return 0;
}

void timerHandler(void* context, uint32_t tag, uint32_t)
{
    auto* q = static_cast<ztdns_query*>(context);
    if (tag != c_ztdnsTimerTag)
        return;
    // This timer has fired, so its handle is dropped before fail or startTimer could cancel it.
    q->timer = nullptr;
    if (q->retransmissions >= c_maxRetransmissions) {
        fail(q, ZTDNS_ERR_TIMEOUT);
        return;
    }
    int err = sendQuery(q, typeOfState(q->state));
    if (err) {
        fail(q, err);
        return;
    }
    // The waits run 3, 6, 12, 15, 15 and 15 seconds, so an unanswered round fails 66 seconds after
    // its first send.
    q->timeout_ms = q->timeout_ms * 2 > c_maxTimeoutMs ? c_maxTimeoutMs : q->timeout_ms * 2;
    ++q->retransmissions;
    startTimer(q);
}

ztdns_query* newQuery(void* context, ztsip_soc* socket, const char* name, uint32_t length, ztsip_addr* result,
    uint32_t transport, uint32_t fallback, ztdns_callback callback)
{
    // Zeroed memory gives a query without timer, list or neighbours, which ztdns_query_delete can
    // take apart at any later point. The name is copied; context, socket and result stay the
    // caller's and must outlive the query.
    auto* q = static_cast<ztdns_query*>(std::calloc(1, sizeof(ztdns_query)));
    if (!q)
        return nullptr;
    q->name = static_cast<char*>(std::malloc(length + 1));
    if (!q->name) {
        std::free(q);
        return nullptr;
    }
    std::memcpy(q->name, name, length);
    q->name[length] = 0;
    q->context = context;
    q->socket = socket;
    q->callback = callback;
    q->result = result;
    q->transport = transport;
    q->transport_fallback = fallback;
    q->next = s_dns.queries;
    if (s_dns.queries)
        s_dns.queries->prev = q;
    s_dns.queries = q;
    ++s_dns.count;
    return q;
}

// A missing slot or a failed open only returns the error, while a failed send also runs the
// callback. In each case the query stays linked.
int openAndSend(ztdns_query* q)
{
    ztsip_soc* slot = q->socket;
    if (!slot) {
        ZTSIP_TRACE();
        return EINVAL;
    }
    // The socket is opened on first use and then reused, so several queries may share one
    // descriptor and are told apart by id.
    if (slot->fd < 0) {
        int err = 0;
        int fd = ztsip_osa_socket(ZTSIP_SOC_DGRAM, 1, &err);
        if (fd < 0)
            return err ? err : EIO;
        slot->fd = fd;
        slot->conn_state = ZTSIP_CONN_READY;
        ztsip_osa_set_events(slot, 1, 0, 1);
    }
    // The slot's remote address names the server; the port is always 53, whatever the slot holds.
    q->server = slot->remote;
    q->server.family = 1;
    q->server.port = c_ztdnsPort;
    return sendFirst(q);
}

// One record at *pos; false for a malformed name or data outside the
// message (-3).
bool decodeRecord(const uint8_t* m, uint32_t n, uint32_t* pos, Record* r)
{
    std::memset(r, 0, sizeof *r);
    uint32_t p = *pos;
    if (p >= n)
        return false;
    if (!ztdns_expand_name(m, n, p, r->owner, &r->owner_length, &p))
        return false;
    // Ten fixed bytes follow the owner name: type, class, time to live and, at offset 8, the data
    // length.
    if (p + 10 > n) {
        ZTSIP_TRACE();
        return false;
    }
    r->type = get16(m + p);
    uint16_t rdlength = get16(m + p + 8);
    p += 10;
    if (p + rdlength > n) {
        ZTSIP_TRACE();
        return false;
    }
    // The next record starts where the data length says, not where a name inside the data stopped.
    // Names in the data are read with end as their limit, yet may still point back to earlier
    // parts of the message.
    uint32_t end = p + rdlength;
    uint32_t scratch_length = 0;
    uint32_t after = 0;
    switch (r->type) {
    case TYPE_A:
        if (rdlength == 4) {
            std::memcpy(&r->ipv4, m + p, 4);
            r->has_addr = true;
        }
        break;
    case TYPE_NS:
    case TYPE_CNAME:
        if (!ztdns_expand_name(m, end, p, r->target, &scratch_length, &after))
            return false;
        break;
    case TYPE_SOA:
        if (!ztdns_expand_name(m, end, p, r->target, &scratch_length, &after))
            return false;
        if (!ztdns_expand_name(m, end, after, r->target, &scratch_length, &after))
            return false;
        break;
    case TYPE_SRV:
        // Six bytes of priority, weight and port, then at least the one-byte root name.
        if (rdlength < 7)
            return false;
        r->priority = get16(m + p);
        r->weight = get16(m + p + 2);
        r->port = get16(m + p + 4);
        if (!ztdns_expand_name(m, end, p + 6, r->target, &r->target_length, &after))
            return false;
        break;
    default:
        // AAAA, NAPTR, OPT and the rest carry nothing this resolver uses.
        break;
    }
    *pos = end;
    return true;
}

// The SRV record to use: the lowest priority, then the highest weight.
const Record* chooseSrv(const Answer& a)
{
    const Record* best = nullptr;
    // Looks at the answer section only. Of priority/weight 10/5, 10/60 and 20/100 it picks 10/60;
    // on a full tie the first record stays.
    for (uint16_t i = 0; i < a.an && i < a.records.size(); ++i) {
        const Record& r = a.records[i];
        if (r.type != TYPE_SRV)
            continue;
        if (!best || r.priority < best->priority || (r.priority == best->priority && r.weight > best->weight))
            best = &r;
    }
    return best;
}

void deliverAddress(ztdns_query* q, uint32_t ipv4)
{
    // A list from an earlier delivery is replaced. The new one belongs to the query and is freed
    // with it, so a callback that deletes the query must copy what it needs first.
    std::free(q->list);
    q->list = static_cast<ztdns_entry*>(std::calloc(1, sizeof(ztdns_entry)));
    if (!q->list) {
        ztsip_serv_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        return;
    }
    q->list_count = 1;
    q->list[0].addr.family = 1;
    q->list[0].addr.ipv4 = ipv4;
    // The port comes from result, where an SRV answer has stored its own; 5060 serves when there
    // is no result or its port is 0.
    q->list[0].addr.port = q->result && q->result->port ? q->result->port : 5060;
    q->list[0].transport = q->transport ? q->transport : q->transport_fallback;
    if (q->timer) {
        ztsip_tmr_cancel(q->timer);
        q->timer = nullptr;
    }
    if (q->callback)
        q->callback(q->context, q, q->list, 1, 0);
}

// Takes the first usable A record of the answer section without comparing its owner, so an address
// reached through a CNAME in the same reply is accepted.
void deliver(ztdns_query* q, const Answer& a)
{
    for (uint16_t i = 0; i < a.an && i < a.records.size(); ++i) {
        if (a.records[i].type == TYPE_A && a.records[i].has_addr) {
            deliverAddress(q, a.records[i].ipv4);
            return;
        }
    }
    fail(q, ZTDNS_ERR_NO_ANSWER);
}

void processAnswer(ztdns_query* q, const Answer& a)
{
    switch (q->state) {
    case ZTDNS_STATE_SRV: {
        const Record* srv = chooseSrv(a);
        if (!srv) {
            // No SIP SRV records: the domain itself is asked for its address.
            if (!ztdns_encode_name(q->name, (uint32_t)std::strlen(q->name), q->label, &q->label_length)) {
                fail(q, ZTDNS_ERR_MALFORMED);
                return;
            }
            q->state = ZTDNS_STATE_ADDR;
            sendFirst(q);
            return;
        }
        // Replaces the caller's default port before either path to an address, since
        // deliverAddress reads it from here. The fallback to the domain above keeps the default.
        if (q->result)
            q->result->port = srv->port;
        const Record* found = nullptr;
        // Servers often add the target's address to the reply, which saves the second round. All
        // sections are searched, and the last match wins.
        for (const Record& r : a.records)
            if (&r != srv && r.type == TYPE_A && r.has_addr
                && sameLabel(r.owner, r.owner_length, srv->target, srv->target_length))
                found = &r;
        if (found) {
            deliverAddress(q, found->ipv4);
            return;
        }
        // The target is already in label form, so it is copied without encoding; both buffers hold
        // c_ztdnsMaxName bytes.
        std::memcpy(q->label, srv->target, srv->target_length);
        q->label_length = srv->target_length;
        q->state = ZTDNS_STATE_ADDR;
        sendFirst(q);
        return;
    }
    case ZTDNS_STATE_ADDR:
    case ZTDNS_STATE_AAAA:
        deliver(q, a);
        return;
    default:
        return; // waits for its time-out
    }
}

bool fromServer(const ztdns_query* q, const ztsip_addr& from)
{
    return from.ipv4 == q->server.ipv4 && from.port == q->server.port;
}

} // namespace

bool ztdns_encode_name(const char* name, uint32_t length, uint8_t* label, uint32_t* label_length)
{
    if (length && name[length - 1] == '.')
        --length;
    // Label form takes two bytes more than the text: "a.b" becomes 1 a 1 b 0, five bytes. The
    // limit is thus 1010 characters once one trailing dot is removed.
    if (length == 0 || length + 2 > c_ztdnsMaxName - 12)
        return false;
    uint32_t out = 0;
    uint32_t start = 0;
    // The pass at i == length closes the last label, which has no dot after it.
    for (uint32_t i = 0; i <= length; ++i) {
        if (i == length || name[i] == '.') {
            uint32_t n = i - start;
            if (n == 0 || n > 63)
                return false;
            label[out++] = (uint8_t)n;
            std::memcpy(label + out, name + start, n);
            out += n;
            start = i + 1;
        }
    }
    label[out++] = 0;
    *label_length = out;
    return true;
}

bool ztdns_expand_name(
    const uint8_t* m, uint32_t n, uint32_t offset, uint8_t* label, uint32_t* label_length, uint32_t* end)
{
    uint32_t out = 0;
    uint32_t p = offset;
    bool jumped = false;
    int pointers = 0;
    for (;;) {
        if (p >= n) {
            ZTSIP_TRACE1(p);
            return false;
        }
        uint8_t len = m[p];
        if ((len & 0xC0) == 0xC0) {
            if (p + 1 >= n || ++pointers > c_maxPointers) {
                ZTSIP_TRACE1(p);
                return false;
            }
            // Only the first pointer sets the end: the record goes on after its two bytes, however
            // far the chain leads.
            if (!jumped)
                *end = p + 2;
            jumped = true;
            // The low 14 bits are an offset from the start of the message: C0 0C continues at byte
            // 12.
            p = ((uint32_t)(len & 0x3F) << 8) | m[p + 1];
            continue;
        }
        // The top bits 01 and 10 mark neither a plain label nor a pointer.
        if (len & 0xC0) {
            ZTSIP_TRACE1(len);
            return false;
        }
        if (out + 1 + len > c_ztdnsMaxName) {
            ZTSIP_TRACE();
            return false;
        }
        if (len == 0) {
            label[out++] = 0;
            if (!jumped)
                *end = p + 1;
            *label_length = out;
            return true;
        }
        if (p + 1 + len > n) {
            ZTSIP_TRACE1(p);
            return false;
        }
        std::memcpy(label + out, m + p, (size_t)len + 1);
        out += len + 1u;
        p += len + 1u;
    }
}

int ztdns_query_host(void* context, ztsip_soc* socket, const char* host, uint32_t host_length, ztsip_addr* result,
    uint32_t transport, uint32_t transport_fallback, int state, ztdns_callback callback, ztdns_query** query)
{
    ztdns_query* q = newQuery(context, socket, host, host_length, result, transport, transport_fallback, callback);
    if (!q)
        return ENOMEM;
    if (query)
        *query = q;
    q->state = state;
    if (!ztdns_encode_name(host, host_length, q->label, &q->label_length)) {
        ZTSIP_TRACE();
        // The query was linked by newQuery, so it has to be unlinked as well as freed, and the
        // caller's pointer is cleared with it. The callback does not run.
        ztdns_query_delete(q);
        if (query)
            *query = nullptr;
        return EINVAL;
    }
    return openAndSend(q);
}

int ztdns_query_srv(void* context, ztsip_soc* socket, const char* domain, uint32_t domain_length, ztsip_addr* result,
    uint16_t port, uint32_t transport, uint32_t transport_fallback, ztdns_callback callback, ztdns_query** query)
{
    ztdns_query* q = newQuery(context, socket, domain, domain_length, result, transport, transport_fallback, callback);
    if (!q)
        return ENOMEM;
    if (query)
        *query = q;
    q->state = ZTDNS_STATE_SRV;
    // Stored as the default, to be overwritten if an SRV record is found.
    if (result)
        result->port = port;
    std::string name;
    if (transport == 1)
        name = "_sip._udp.";
    else if (transport == 2)
        name = "_sip._tcp.";
    else
        ZTSIP_TRACE1(transport);
    name.append(domain, domain_length);
    if (!ztdns_encode_name(name.data(), (uint32_t)name.size(), q->label, &q->label_length)) {
        ZTSIP_TRACE();
        ztdns_query_delete(q);
        if (query)
            *query = nullptr;
        return EINVAL;
    }
    return openAndSend(q);
}

void ZtdnsReceiveResponse(int fd, int readable, int, int)
{
    if (!readable) {
        ZTSIP_TRACE();
        return;
    }
    uint8_t m[c_maxDatagram];
    ztsip_addr from {};
    int err = 0;
    long got = ztsip_osa_recvfrom(fd, m, sizeof m, &from, &err);
    if (got < 0) {
        ZTSIP_TRACE1(err);
        return;
    }
    uint32_t n = (uint32_t)got;
    // The minimum length also makes the header reads below stay within the received bytes.
    if (!s_dns.queries || n < c_minResponse) {
        ZTSIP_TRACE1(n);
        return;
    }
    Answer a;
    a.id = get16(m);
    bool qr = (m[2] & 0x80) != 0;
    a.rcode = m[3] & 0x0F;
    a.qd = get16(m + 4);
    a.an = get16(m + 6);
    a.ns = get16(m + 8);
    a.ar = get16(m + 10);
    if (s_dns.trace_level > 1)
        std::printf("ztdns: id %u rcode %u counts %u %u %u %u\n", a.id, a.rcode, a.qd, a.an, a.ns, a.ar);

    ztdns_query* q = nullptr;
    for (ztdns_query* c = s_dns.queries; c; c = c->next)
        if (c->socket && c->socket->fd == fd && c->id == a.id && fromServer(c, from))
            q = c;
    // One question exactly, because the check below compares one and the records are taken to
    // start right after it.
    if (!q || !qr || a.qd != 1) {
        ZTSIP_TRACE1(a.id);
        return;
    }
    // The question must be the one asked: a reply to another name does not
    // answer this query.
    uint32_t p = 12;
    // The length test comes first so that the comparison stays inside the datagram. The bytes are
    // compared as sent, so the question's name must be written out in full.
    if (p + q->label_length + 4 > n || !sameLabel(m + p, q->label_length, q->label, q->label_length)
        || get16(m + p + q->label_length) != q->sent_type || get16(m + p + q->label_length + 2) != 1) {
        ZTSIP_TRACE1(a.id);
        return;
    }
    p += q->label_length + 4;

    // Any other error code ends the query at once, without using up its retransmissions.
    if (a.rcode != 0 && a.rcode != 3) {
        fail(q, ZTDNS_ERR_NO_ANSWER);
        return;
    }
    uint32_t total = (uint32_t)a.an + a.ns + a.ar;
    // Code 3 says the name does not exist. Treated as an empty answer, it lets an SRV query fall
    // back to the domain's address, while an address query ends with ZTDNS_ERR_NO_ANSWER.
    if (a.rcode == 3)
        total = 0, a.an = 0;
    // Every record takes at least 11 bytes: counts beyond that are lies.
    if (total > (n - p) / 11) {
        fail(q, ZTDNS_ERR_MALFORMED);
        return;
    }
    // The check above bounds this allocation: a 2048-byte datagram yields at most 184 records,
    // whatever its counts claim.
    a.records.resize(total);
    for (uint32_t i = 0; i < total; ++i) {
        if (!decodeRecord(m, n, &p, &a.records[i])) {
            fail(q, ZTDNS_ERR_MALFORMED);
            return;
        }
    }
    processAnswer(q, a);
}

// Cancels the timer before freeing, as it holds q as its context. The socket stays open, and the
// returned neighbour lets a caller delete while walking the list.
ztdns_query* ztdns_query_delete(ztdns_query* q)
{
    if (!q)
        return nullptr;
    ztdns_query* next = q->next;
    if (q->timer)
        ztsip_tmr_cancel(q->timer);
    if (q->prev)
        q->prev->next = q->next;
    else if (s_dns.queries == q)
        s_dns.queries = q->next;
    if (q->next)
        q->next->prev = q->prev;
    --s_dns.count;
    std::free(q->name);
    std::free(q->list);
    std::free(q);
    return next;
}

ztdns_query* ztdns_queries()
{
    return s_dns.queries;
}

int ztdns_query_count()
{
    return s_dns.count;
}

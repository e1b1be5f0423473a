#include "sip/ztsip_osa.h"

#include "sip/ztsip_service.h"
#include "sip/ztsip_trace.h"
#include "sip/ztsip_transport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#define ZTSIP_THIS_FILE ZTSIP_FILE_OSA

namespace {

struct OsaState {
    ztsip_soc slots[c_ztsipSlotCount];
    uint8_t groups[c_ztsipGroupCount];
    int in_use = 0;
    bool first_use = true;
    uint8_t poll_failures = 0;
    ztsip_poll_fn poll_fn = ::poll;
};

OsaState s_osa;

void tableFirstUse()
{
    if (!s_osa.first_use)
        return;
    std::memset(s_osa.slots, 0, sizeof s_osa.slots);
    for (ztsip_soc& s : s_osa.slots) {
        s.group = -1;
        s.fd = -1;
    }
    s_osa.in_use = 0;
    s_osa.first_use = false;
}

sockaddr_in toSockaddr(const ztsip_addr& a)
{
    sockaddr_in sin {};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(a.port);
    sin.sin_addr.s_addr = a.ipv4;
    return sin;
}

} // namespace

ztsip_soc* ztsip_osa_slots()
{
    tableFirstUse();
    return s_osa.slots;
}

int ztsip_osa_slots_in_use()
{
    return s_osa.in_use;
}

void ztsip_osa_set_poll_fn(ztsip_poll_fn fn)
{
    s_osa.poll_fn = fn ? fn : ::poll;
}

void ztsip_osa_init()
{
    s_osa.first_use = true;
    s_osa.poll_failures = 0;
}

int ztsip_osa_group_new()
{
    for (int g = 0; g < c_ztsipGroupCount; ++g) {
        if (!s_osa.groups[g]) {
            s_osa.groups[g] = 1;
            return g;
        }
    }
    ZTSIP_TRACE();
    return -1;
}

int ztsip_osa_set_group(ztsip_soc* slot, int group)
{
    if (group < 0 || group >= c_ztsipGroupCount) {
        ZTSIP_TRACE1(group);
        return -1;
    }
    slot->group = group;
    return 0;
}

ztsip_soc* ztsip_osa_slot_new(ztsip_serv* owner, ztsip_soc_callback callback, int kind)
{
    tableFirstUse();
    for (ztsip_soc& s : s_osa.slots) {
        if (s.callback)
            continue;
        s.callback = callback;
        if (ztsip_osa_set_group(&s, ztsip_module_group()) != 0) {
            s.callback = nullptr;
            ztsip_serv_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
            return nullptr;
        }
        s.fd = -1;
        s.owner = owner;
        s.kind = kind;
        s.allocated = 1;
        s.refs = 0;
        s.ev_read = s.ev_write = s.ev_except = 0;
        s.conn_state = ZTSIP_CONN_IDLE;
        s.flags = 0;
        ztsip_parse_init(&s.cursor, kind == ZTSIP_SOC_DGRAM ? ZTSIP_PARSE_DATAGRAM : ZTSIP_PARSE_STREAM);
        ++s_osa.in_use;
        return &s;
    }
    ZTSIP_TRACE();
    return nullptr;
}

int ztsip_osa_set_events(ztsip_soc* slot, int read, int write, int exception)
{
    if (slot->group < 0 || slot->fd < 0)
        return 0;
    slot->ev_read = read ? 1 : 0;
    slot->ev_write = write ? 1 : 0;
    slot->ev_except = exception ? 1 : 0;
    return 0;
}

void ztsip_osa_release(ztsip_soc* slot)
{
    if (!slot)
        return;
    if (--slot->refs > 0 || !slot->callback)
        return;
    slot->ev_read = slot->ev_write = slot->ev_except = 0;
    slot->local = {};
    slot->remote = {};
    slot->owner = nullptr;
    ztsip_parse_reset(&slot->cursor);
    slot->conn_state = 0;
    slot->flags = 0;
    slot->group = -1;
    slot->callback = nullptr;
    slot->allocated = 0;
    slot->refs = 0;
    --s_osa.in_use;
}

ztsip_soc* ztsip_osa_find(int fd)
{
    if (fd < 0)
        return nullptr;
    for (ztsip_soc& s : s_osa.slots)
        if (s.callback && s.fd == fd)
            return &s;
    return nullptr;
}

int ztsip_osa_socket(int kind, uint32_t family, int* err)
{
    (void)family;
    int fd;
    if (kind == ZTSIP_SOC_DGRAM)
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    else if (kind == ZTSIP_SOC_STREAM || kind == ZTSIP_SOC_TLS)
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    else {
        ZTSIP_TRACE1(kind);
        if (err)
            *err = EINVAL;
        return -1;
    }
    if (fd < 0) {
        if (err)
            *err = errno;
        ZTSIP_TRACE1(errno);
        return -1;
    }
    // Several datagram slots of one service share the local SIP port (one per
    // peer address), and a restarted listener must not wait out TIME_WAIT.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (kind == ZTSIP_SOC_DGRAM)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        if (err)
            *err = errno;
        ZTSIP_TRACE1(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

int ztsip_osa_bind(ztsip_soc* slot, int* err)
{
    if (slot->local.family != 1) {
        ztsip_serv_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        return -1;
    }
    sockaddr_in sin = toSockaddr(slot->local);
    if (::bind(slot->fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) < 0) {
        if (err)
            *err = errno;
        ZTSIP_TRACE1(errno);
        return -1;
    }
    return 0;
}

int ztsip_osa_listen(ztsip_soc* slot, int backlog, int* err)
{
    if (::listen(slot->fd, backlog) < 0) {
        if (err)
            *err = errno;
        ZTSIP_TRACE1(errno);
        return -1;
    }
    return 0;
}

int ztsip_osa_accept(ztsip_soc* listening, ztsip_soc* slot, int* err)
{
    sockaddr_in sin {};
    socklen_t len = sizeof sin;
    int fd = ::accept4(listening->fd, reinterpret_cast<sockaddr*>(&sin), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        if (err)
            *err = errno;
        ZTSIP_TRACE1(errno);
        return -1;
    }
    slot->remote.family = 1;
    slot->remote.port = ntohs(sin.sin_port);
    slot->remote.ipv4 = sin.sin_addr.s_addr;
    slot->local = listening->local;
    slot->fd = fd;
    return 0;
}

int ztsip_osa_connect(ztsip_soc* slot, int* err)
{
    if (slot->remote.family != 1) {
        ztsip_serv_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        return -1;
    }
    sockaddr_in sin = toSockaddr(slot->remote);
    if (::connect(slot->fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) < 0 && errno != EINPROGRESS) {
        if (err)
            *err = errno;
        ZTSIP_TRACE1(errno);
        return -1;
    }
    return 0;
}

int ztsip_osa_close(ztsip_soc* slot, int* err)
{
    int r = ::close(slot->fd);
    slot->fd = -1;
    if (r < 0) {
        if (err)
            *err = errno;
        ZTSIP_TRACE1(errno);
        return -1;
    }
    return 0;
}

long ztsip_osa_send(int fd, const void* bytes, uint32_t count, int* err)
{
    long n = ::send(fd, bytes, count, MSG_NOSIGNAL);
    if (n < 0) {
        if (err)
            *err = errno;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            ZTSIP_TRACE1(errno);
        return -1;
    }
    return n;
}

long ztsip_osa_recv(int fd, void* buffer, uint32_t size, int* err)
{
    long n = ::recv(fd, buffer, size, 0);
    if (n < 0) {
        if (err)
            *err = errno;
        ZTSIP_TRACE1(errno);
        return 0;
    }
    return n;
}

long ztsip_osa_sendto(int fd, const void* bytes, uint32_t count, const ztsip_addr* to, int* err)
{
    if (to->family != 1) {
        ztsip_serv_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        return -1;
    }
    sockaddr_in sin = toSockaddr(*to);
    long n = ::sendto(fd, bytes, count, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    if (n < 0) {
        if (err)
            *err = errno;
        ZTSIP_TRACE1(errno);
        return -1;
    }
    if ((uint32_t)n != count)
        ZTSIP_TRACE2(n, count);
    return n;
}

long ztsip_osa_recvfrom(int fd, void* buffer, uint32_t size, ztsip_addr* from, int* err)
{
    sockaddr_in sin {};
    socklen_t len = sizeof sin;
    long n = ::recvfrom(fd, buffer, size, 0, reinterpret_cast<sockaddr*>(&sin), &len);
    if (n < 0) {
        if (err)
            *err = errno;
        ZTSIP_TRACE1(errno);
        return -1;
    }
    if (len != sizeof sin) {
        ztsip_serv_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        return -1;
    }
    from->family = 1;
    from->port = ntohs(sin.sin_port);
    from->ipv4 = sin.sin_addr.s_addr;
    return n;
}

uint16_t ztsip_osa_local_port(ztsip_soc* slot)
{
    sockaddr_in sin {};
    socklen_t len = sizeof sin;
    if (slot->fd < 0 || ::getsockname(slot->fd, reinterpret_cast<sockaddr*>(&sin), &len) < 0) {
        ZTSIP_TRACE1(errno);
        return 65535;
    }
    return ntohs(sin.sin_port);
}

int ztsip_osa_addr_to_str(const ztsip_addr* addr, char* text, uint32_t size)
{
    in_addr in {};
    in.s_addr = addr->ipv4;
    if (!::inet_ntop(AF_INET, &in, text, size)) {
        ZTSIP_TRACE1(errno);
        return -1;
    }
    return 0;
}

int ztsip_osa_str_to_addr(const char* text, ztsip_addr* addr)
{
    // inet_addr's all-ones result doubles as its failure value, so
    // 255.255.255.255 never counts as an address here.
    in_addr_t a = ::inet_addr(text);
    if (a == INADDR_NONE)
        return -1;
    addr->ipv4 = a;
    return 0;
}

int ztsip_osa_poll()
{
    int group = ztsip_module_group();
    if (group > c_ztsipGroupCount - 1) {
        ZTSIP_TRACE1(group);
        return -3;
    }
    tableFirstUse();
    pollfd fds[c_ztsipSlotCount];
    int index[c_ztsipSlotCount];
    nfds_t n = 0;
    for (int i = 0; i < c_ztsipSlotCount; ++i) {
        ztsip_soc& s = s_osa.slots[i];
        if (!s.callback || s.fd < 0 || s.group != group || !(s.ev_read || s.ev_write || s.ev_except))
            continue;
        fds[n].fd = s.fd;
        fds[n].events = (short)((s.ev_read ? POLLIN : 0) | (s.ev_write ? POLLOUT : 0) | (s.ev_except ? POLLPRI : 0));
        fds[n].revents = 0;
        index[n] = i;
        ++n;
    }
    int r = s_osa.poll_fn(fds, n, 1);
    if (r < 0) {
        if (ztsip_serv_first()) {
            ZTSIP_TRACE1(errno);
            if (++s_osa.poll_failures == 20)
                ztsip_serv_local_status(ztsip_serv_first(), 40);
        }
        return r;
    }
    s_osa.poll_failures = 0;
    if (s_osa.in_use == 0) {
        ztsip_snd_msg();
        return 0;
    }
    for (nfds_t k = 0; k < n; ++k) {
        short ev = fds[k].revents;
        if (!ev)
            continue;
        ztsip_soc& s = s_osa.slots[index[k]];
        int fd = fds[k].fd;
        // An error or hang-up shows as readiness, as select reports it: the
        // read or the connect result then tells what happened.
        auto still = [&] { return s.callback && s.fd == fd; };
        if (still() && s.ev_read && (ev & (POLLIN | POLLHUP | POLLERR)))
            s.callback(fd, 1, 0, 0);
        if (still() && s.ev_write && (ev & (POLLOUT | POLLERR | POLLHUP)))
            s.callback(fd, 0, 1, 0);
        if (still() && s.ev_except && (ev & POLLPRI))
            s.callback(fd, 0, 0, 1);
    }
    ztsip_snd_msg();
    return 0;
}

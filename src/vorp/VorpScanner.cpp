/*
 * Runs a background listener that turns UDP blinks into ScanEvents. start makes a wake descriptor
 * and spawns a thread whose loop polls the socket together with that descriptor; a received
 * datagram goes through VorpBlink::parse, is filtered by m_knownOnly when it is plain, and is
 * posted through the panel services. stop clears m_running, writes the descriptor and joins. The
 * caller's thread and the loop share the two flags and the descriptor, so start must set up
 * m_running and m_wake before it spawns.
 */
#include "vorp/VorpScanner.h"

#include "base/Logger.h"
#include "kv/KvUniqueFd.h"
#include "kv/kvHost.h"
#include "kv/kvLog.h"
#include "kv/net/kvNetSocket.h"
#include "settings/LocalInfo.h"
#include "vorp/ScanEvent.h"
#include "vorp/VorpBlink.h"
#include "vorp/VorpPanelServices.h"
#include "vorp/VorpRQTTransport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

VorpScanner::VorpScanner(VorpPanelServices& services)
    : m_services(services)
    , m_log(kvLogGetLogger("comps.vorp"))
{
}

VorpScanner::~VorpScanner()
{
    // The thread's lambda holds `this`, so it has to be joined before the members go.
    if (m_thread.started())
        stop();
}

void VorpScanner::start()
{
    if (m_thread.started()) {
        kvLogInfo(m_log, "Scanner is already running");
        return;
    }
    // A new eventfd per start: stop's write is never read back, so the old one would stay readable
    // and wake each poll at once.
    m_wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    // Set before the thread exists, as run leaves its loop as soon as it reads false.
    m_running = true;
    m_thread = NamedThread(c_threadName, LogCat::Vorp, [this] { run(); });
    if (!m_thread.started()) {
        m_running = false;
        kvLogError(m_log, "VorpScanner::start cannot spawn %s", c_threadName);
    }
}

void VorpScanner::stop()
{
    // Tests the thread and not m_running, which run itself clears when the socket cannot be
    // opened.
    if (!m_thread.started()) {
        kvLogInfo(m_log, "VorpScanner::stop not running");
        return;
    }
    kvLogInfo(m_log, "Waiting on semaphore to sync up");
    m_running = false;
    // Without an eventfd the loop sees the cleared flag when a datagram arrives or its poll ends,
    // after at most c_pollMs (1000 ms).
    if (m_wake.valid()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake.get(), &one, sizeof one);
    }
    m_thread.join();
    kvLogInfo(m_log, "VorpScanner::stopped");
}

int VorpScanner::openSocket(uint16_t port)
{
    KvUniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return -1;
    // The IP transport holds the same port with SO_REUSEADDR; both sockets
    // get the group's blinks.
    kvSocketSetReuseAddr(fd.get(), 1);
    sockaddr_in any {};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0)
        return -1;
    ip_mreqn group {};
    const std::string wired = m_services.wiredInterfaceName();
    // if_nametoindex gives 0 for an unknown name. The join is then skipped, and a failed join is
    // only logged: the bound socket still takes broadcasts and unicasts.
    group.imr_ifindex = int(if_nametoindex(wired.c_str()));
    if (group.imr_ifindex != 0 && ::inet_pton(AF_INET, VorpRQTTransport::c_multicastGroup, &group.imr_multiaddr) == 1
        && ::setsockopt(fd.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) != 0)
        kvLogInfo(m_log, "VorpScanner::run cannot join %s on %s: %s", VorpRQTTransport::c_multicastGroup, wired.c_str(),
            std::strerror(errno));
    return fd.release();
}

void VorpScanner::run()
{
    // Each run begins this way, so setKnownOnly(false) does not carry over to the next start.
    m_knownOnly = true;
    uint16_t port = m_services.settings()->get(&LocalRecord::masterPort);
    if (port == 0)
        port = c_defaultPort;
    KvUniqueFd fd(openSocket(port));
    if (!fd.valid()) {
        std::perror("Bind to udp port 1319\n");
        m_running = false;
        return;
    }
    while (m_running.load()) {
        pollfd wait[2] = { { fd.get(), POLLIN, 0 }, { m_wake.get(), POLLIN, 0 } };
        const int ready = ::poll(wait, m_wake.valid() ? 2 : 1, c_pollMs);
        if (ready < 0) {
            if (errno != EINTR)
                kvLogError(m_log, "Poll err");
            continue;
        }
        // A time-out or a wake-up alone carries no data; going round again re-reads m_running.
        if (ready == 0 || !(wait[0].revents & POLLIN))
            continue;
        uint8_t buffer[VorpBlink::c_maximumSize] = {};
        sockaddr_in sender {};
        socklen_t senderSize = sizeof sender;
        const ssize_t got
            = ::recvfrom(fd.get(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if (got > 0)
            handleDatagram(buffer, size_t(got), sender.sin_addr.s_addr);
    }
    kvLogInfo(m_log, "VORP Blink scanner exitting...");
}

void VorpScanner::handleDatagram(const uint8_t* bytes, size_t size, uint32_t sender)
{
    VorpBlink blink;
    const VorpBlink::Result result = VorpBlink::parse(bytes, size, blink);
    if (result == VorpBlink::Result::TooShort)
        return;
    if (result == VorpBlink::Result::NotABlink) {
        kvLogDebug(m_log, "Ignoring non blink message");
        return;
    }
    char ip[INET_ADDRSTRLEN] = {};
    kvInetNtoa(sender, ip);
    if (result == VorpBlink::Result::Plain) {
        // Read for each plain blink, so setKnownOnly takes effect during a run.
        if (m_knownOnly.load())
            return;
        kvLogInfo(m_log, "Unknown master blink: System %d IP: %s Mac=%s Model=%s Host=%s", blink.systemNumber, ip,
            blink.mac.c_str(), blink.model.c_str(), blink.host.c_str());
    } else {
        kvLogInfo(m_log, "Blink: System %d IP: %s Mac=%s Model=%s Host=%s", blink.systemNumber, ip, blink.mac.c_str(),
            blink.model.c_str(), blink.host.c_str());
    }
    m_services.postEvent(new ScanEvent(ScanEvent::ScanStatusMasterFound, blink.systemNumber, ip,
        GfString(blink.mac.c_str()), GfString(blink.host.c_str()), GfString(blink.model.c_str())));
}

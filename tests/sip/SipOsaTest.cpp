// The socket layer: the slot table's bounds and references, the poll pass's
// callback order, descriptors above the old select limit, and the report of
// repeated poll failures.
#include "sip/ztsip_msg.h"
#include "sip/ztsip_osa.h"
#include "sip/ztsip_service.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Callbacks in the order they were made, one entry per call: the descriptor number, then r, w and
// x for the flags that were set. One call with two flags would log "7rw", two calls "7r" and "7w",
// so the tests can tell them apart. SetUp empties it.
std::vector<std::string> s_calls;

void recordCallback(int fd, int readable, int writable, int exception)
{
    s_calls.push_back(std::to_string(fd) + (readable ? "r" : "") + (writable ? "w" : "") + (exception ? "x" : ""));
}

// Closes the slot from inside the callback, so the close happens while the poll pass is still
// working on that descriptor. The call is logged first, so it is recorded even though the slot is
// gone afterwards.
void closingCallback(int fd, int readable, int writable, int exception)
{
    recordCallback(fd, readable, writable, exception);
    if (readable) {
        ztsip_soc* s = ztsip_osa_find(fd);
        ztsip_osa_close(s, nullptr);
    }
}

class SipOsa : public ::testing::Test {
protected:
    void SetUp() override
    {
        ztsip_module_init();
        s_calls.clear();
    }
    void TearDown() override
    {
        // A negative fd marks a slot with nothing left to close. The reference count is forced to
        // 1 so that one release frees the slot whatever count the test left. A test that gives up
        // a slot itself must therefore keep it out of m_slots.
        for (ztsip_soc* s : m_slots) {
            if (s->fd >= 0)
                ztsip_osa_close(s, nullptr);
            s->refs = 1;
            ztsip_osa_release(s);
        }
        // Without this the failing poll function installed by one test would stay in force for the
        // tests that run after it.
        ztsip_osa_set_poll_fn(nullptr);
    }
    // Remembers the slot for TearDown. A full table gives null, which is returned but not
    // recorded, so callers that may hit the limit check the result.
    ztsip_soc* slot(ztsip_soc_callback cb = recordCallback, int kind = ZTSIP_SOC_DGRAM)
    {
        ztsip_soc* s = ztsip_osa_slot_new(nullptr, cb, kind);
        if (s)
            m_slots.push_back(s);
        return s;
    }
    // A bound datagram socket of the slot on an ephemeral loopback port.
    uint16_t openBound(ztsip_soc* s)
    {
        s->fd = ztsip_osa_socket(ZTSIP_SOC_DGRAM, 1, nullptr);
        s->local.family = 1;
        ztsip_osa_str_to_addr("127.0.0.1", &s->local);
        EXPECT_EQ(ztsip_osa_bind(s, nullptr), 0);
        // The port is in host byte order, since sendTo applies htons to it.
        return ztsip_osa_local_port(s);
    }
    // Sends from a short-lived plain socket that the slot table knows nothing of. Its results are
    // not checked; a datagram that was not sent shows as a missing "r" entry in s_calls.
    static void sendTo(uint16_t port, const char* text)
    {
        int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(fd, text, std::strlen(text), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ::close(fd);
    }
    std::vector<ztsip_soc*> m_slots;
};

TEST_F(SipOsa, TwentyFirstSlotFailsUntilOneIsReleased)
{
    for (int i = 0; i < c_ztsipSlotCount; ++i)
        ASSERT_NE(slot(), nullptr) << i;
    // Asked for directly rather than through slot(), since null is the expected answer here.
    EXPECT_EQ(ztsip_osa_slot_new(nullptr, recordCallback, 1), nullptr);
    ztsip_soc* freed = m_slots.back();
    // Taken off the list before the release: the next slot() may hand out the same entry again,
    // and TearDown would then find it twice.
    m_slots.pop_back();
    ztsip_osa_release(freed);
    EXPECT_NE(slot(), nullptr);
}

TEST_F(SipOsa, SlotWithTwoReferencesNeedsTwoReleases)
{
    // Not taken through slot(), because the test drops the last reference itself and TearDown must
    // not release it again.
    ztsip_soc* s = ztsip_osa_slot_new(nullptr, recordCallback, 1);
    ASSERT_NE(s, nullptr);
    s->refs = 2;
    ztsip_osa_release(s);
    // The first release leaves the slot whole, callback included. Only the one that drops the last
    // reference clears allocated and sets group to -1.
    EXPECT_EQ(s->allocated, 1);
    EXPECT_NE(s->callback, nullptr);
    ztsip_osa_release(s);
    EXPECT_EQ(s->allocated, 0);
    EXPECT_EQ(s->group, -1);
}

TEST_F(SipOsa, ReadableAndWritableDescriptorIsCalledTwiceReadFirst)
{
    ztsip_soc* s = slot();
    uint16_t port = openBound(s);
    // An idle datagram socket can be written to at once, so with one datagram waiting both
    // conditions hold in the same pass.
    ztsip_osa_set_events(s, 1, 1, 1);
    sendTo(port, "x");
    // Gives the datagram time to reach the socket's queue, as the test makes a single pass.
    usleep(20000);
    ASSERT_EQ(ztsip_osa_poll(), 0);
    std::string fd = std::to_string(s->fd);
    EXPECT_EQ(s_calls, std::vector<std::string>({ fd + "r", fd + "w" }));
}

TEST_F(SipOsa, DescriptorClosedByItsReadCallbackGetsNoMoreCalls)
{
    ztsip_soc* s = slot(closingCallback);
    uint16_t port = openBound(s);
    ztsip_osa_set_events(s, 1, 1, 1);
    // The number is noted before the pass, because the callback closes the slot during it.
    std::string fd = std::to_string(s->fd);
    sendTo(port, "x");
    usleep(20000);
    ASSERT_EQ(ztsip_osa_poll(), 0);
    // The socket was writable as well, but the write call that would have followed is not made
    // once the descriptor is closed.
    EXPECT_EQ(s_calls, std::vector<std::string>({ fd + "r" }));
}

TEST_F(SipOsa, DescriptorAboveTheSelectLimitIsPolled)
{
    rlimit lim {};
    getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur < 1100) {
        // An unprivileged process can raise its soft limit no higher than the hard one.
        lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, 2048);
        setrlimit(RLIMIT_NOFILE, &lim);
    }
    if (lim.rlim_cur < 1100)
        GTEST_SKIP() << "the descriptor limit is below 1100";
    ztsip_soc* s = slot();
    uint16_t port = openBound(s);
    // F_DUPFD gives the lowest free descriptor from 1500 up, beyond the 0 to 1023 a select set
    // holds on Linux. The duplicate refers to the same socket and so keeps the bound port, which
    // lets the first descriptor be closed.
    int high = ::fcntl(s->fd, F_DUPFD_CLOEXEC, 1500);
    ASSERT_GE(high, 1500);
    ::close(s->fd);
    s->fd = high;
    ztsip_osa_set_events(s, 1, 0, 0);
    sendTo(port, "x");
    usleep(20000);
    ASSERT_EQ(ztsip_osa_poll(), 0);
    EXPECT_EQ(s_calls, std::vector<std::string>({ std::to_string(high) + "r" }));
}

// How many of the coming polls fail. At 0 failingPoll returns 0, which is a successful poll with
// no descriptor ready.
int s_failPolls = 0;
int failingPoll(pollfd*, nfds_t, int)
{
    if (s_failPolls > 0) {
        --s_failPolls;
        errno = EINTR;
        return -1;
    }
    return 0;
}

std::vector<uint16_t> s_statuses;
// Takes ownership of each message it is handed and deletes it, whether or not it is a status. The
// fatal marker is told by its address and is neither read nor deleted.
void statusCallback(void*, ztsip_msg* m, void*)
{
    if (m && m != c_ztsipFatalMarker) {
        if (m->type == ZTSIP_METHOD_LOCAL_STATUS)
            s_statuses.push_back(m->status_code);
        ZTSIP_MsgDelete(m);
    }
}

TEST_F(SipOsa, TwentiethConsecutivePollFailureIsReportedOnce)
{
    // Static storage keeps the configuration and transport alive for as long as the service could
    // refer to them.
    static ztsip_serv_config config {};
    static ztsip_xport xport {};
    xport.protocol = 1;
    xport.socket_use = 3;
    xport.local_host = "127.0.0.1";
    xport.local_host_len = 9;
    xport.local_port = 0;
    ztsip_serv* service = nullptr;
    ASSERT_EQ(ZTSIP_ServiceCreate(nullptr, &service, 2, &config, &xport, statusCallback, nullptr, nullptr, 0), 0);
    // Drops statuses raised while the service was being created, so only poll failures count
    // below.
    s_statuses.clear();
    ztsip_osa_set_poll_fn(failingPoll);
    // 19 failures, one success and 19 more make 38 failures without a report, which shows that
    // only an unbroken run counts. One further failure is the twentieth in a row and is reported;
    // the five after it add nothing.
    s_failPolls = 19;
    for (int i = 0; i < 19; ++i)
        ztsip_osa_poll();
    EXPECT_TRUE(s_statuses.empty());
    ztsip_osa_poll(); // a success starts the count again
    s_failPolls = 19;
    for (int i = 0; i < 19; ++i)
        ztsip_osa_poll();
    EXPECT_TRUE(s_statuses.empty());
    s_failPolls = 1;
    ztsip_osa_poll();
    EXPECT_EQ(s_statuses, std::vector<uint16_t>({ 40 }));
    s_failPolls = 5;
    for (int i = 0; i < 5; ++i)
        ztsip_osa_poll();
    EXPECT_EQ(s_statuses.size(), 1u);
    EXPECT_EQ(ZTSIP_ServiceDelete(service), 0);
    EXPECT_EQ(ZTSIP_ServiceDelete(service), ZTSIP_ERR_NO_SERVICE);
}

TEST_F(SipOsa, AllOnesAddressCountsAsInvalid)
{
    ztsip_addr a {};
    EXPECT_EQ(ztsip_osa_str_to_addr("192.168.1.20", &a), 0);
    char text[32];
    ASSERT_EQ(ztsip_osa_addr_to_str(&a, text, sizeof text), 0);
    EXPECT_STREQ(text, "192.168.1.20");
    // All ones is also the value inet_addr returns for text it cannot read, so a caller going by
    // that value could not tell the two apart. Here both give -1.
    EXPECT_EQ(ztsip_osa_str_to_addr("255.255.255.255", &a), -1);
    EXPECT_EQ(ztsip_osa_str_to_addr("host.example", &a), -1);
}

} // namespace

// The transport on loopback with plain sockets as the peer: where responses
// go (received, rport, maddr), the Via a received request is handed on
// with, whole datagrams, resumed stream writes, and the bound on dialogs
// that unknown Call-IDs make.
#include "SipStackFixture.h"

#include "sip/ztsip_transaction.h"
#include "sip/ztsip_transport.h"
#include "sip/ztstun.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A plain socket on 127.0.0.1.
class Peer {
public:
    explicit Peer(int type = SOCK_DGRAM)
    {
        m_fd = ::socket(AF_INET, type, 0);
        // The port stays 0, which lets the kernel pick a free one; getsockname below reads back
        // which it was. Tests can therefore run side by side without agreeing on ports.
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~Peer() { ::close(m_fd); }
    // The destructor closes the descriptor, so a copy would close it a second time, perhaps after
    // the number has gone to another socket.
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    int fd() const { return m_fd; }
    uint16_t port() const { return m_port; }
    void sendTo(uint16_t port, const std::string& text) const
    {
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(m_fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // A blocking connect, yet the stack need not run meanwhile: the kernel completes the handshake
    // for a listening socket before the stack accepts.
    bool connectTo(uint16_t port) const
    {
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    // One datagram, or "" when none is waiting.
    std::string take() const
    {
        // Larger than any UDP datagram can be, so recv never cuts one short and a size check on
        // the result is meaningful.
        std::string buf(70000, '\0');
        ssize_t n = ::recv(m_fd, buf.data(), buf.size(), MSG_DONTWAIT);
        return n > 0 ? buf.substr(0, (size_t)n) : std::string();
    }
    // Waits for a datagram while the stack runs.
    std::string await(SipStack& stack, int ms = 3000) const
    {
        std::string got;
        // Each try takes a datagram off the socket, so the text is kept in got as it is read. The
        // loop stops at the first one and leaves later ones queued; when the time runs out, got is
        // "".
        stack.pumpUntil([&] { return !(got = take()).empty(); }, ms);
        return got;
    }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// via is all that follows "SIP/2.0/UDP ", so it holds host, port and parameters. extra is put in
// front of Content-Length and must consist of whole lines, each with its CR LF. A toTag the stack
// never gave out makes the request one for an unknown call, which the tests use to draw a 481.
// Stream tests exchange UDP for TCP in the finished text.
std::string request(const std::string& method, const std::string& via, const std::string& callId,
    const std::string& toTag = "", const std::string& extra = "", uint32_t cseq = 1)
{
    return method + " sip:panel@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP " + via
        + "\r\nFrom: <sip:peer@127.0.0.1>;tag=p1\r\nTo: <sip:panel@127.0.0.1>" + (toTag.empty() ? "" : ";tag=" + toTag)
        + "\r\nCall-ID: " + callId + "\r\nCSeq: " + std::to_string(cseq) + " " + method + "\r\nMax-Forwards: 70\r\n"
        + extra + "Content-Length: 0\r\n\r\n";
}

struct RouteRow {
    const char* name;
    // The top Via; %L is the listening peer's port.
    std::string via;
    // Whether the answer reaches the listener (else the sender).
    bool toListener;
};

// GoogleTest calls this to print a parameter; without it a failure would show the row as raw
// bytes.
void PrintTo(const RouteRow& row, std::ostream* os)
{
    *os << row.name;
}

std::string fill(std::string s, uint16_t port)
{
    for (size_t at; (at = s.find("%L")) != std::string::npos;)
        s.replace(at, 2, std::to_string(port));
    return s;
}

class SipResponseRoute : public ::testing::TestWithParam<RouteRow> { };

TEST_P(SipResponseRoute, AnswerGoesWhereTheViaSays)
{
    const RouteRow& row = GetParam();
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    Peer sender, listener;
    std::string via = fill(row.via, listener.port()) + ";branch=z9hG4bKroute1";
    // A BYE with an unknown To tag is answered by the stack itself, so no application handler is
    // needed. It leaves from the sender's port while the Via names the listener's, which is what
    // tells the two routes apart.
    sender.sendTo(stack.port(), request("BYE", via, "route-1", "gone"));
    const Peer& expect = row.toListener ? listener : sender;
    const Peer& other = row.toListener ? sender : listener;
    std::string got = expect.await(stack);
    ASSERT_EQ(got.rfind("SIP/2.0 481 Call does not exist\r\n", 0), 0u) << got;
    // Asked only after the awaited answer has come, so a copy sent to the wrong socket would have
    // arrived too.
    EXPECT_EQ(other.take(), "");
}

// The Via host in the second and third rows is a documentation address, not the loopback one. The
// answer can reach the listener only if the stack replaces that host, by the source address in one
// case and by maddr in the other.
INSTANTIATE_TEST_SUITE_P(Rows, SipResponseRoute,
    ::testing::Values(
        // RFC 3581: rport is filled with the source port, received with its
        // address, and the answer goes back there.
        RouteRow { "RportGoesToTheSourcePort", "127.0.0.1:%L;rport", false },
        // A Via host other than the source gets received=; the Via port holds.
        RouteRow { "ReceivedKeepsTheViaPort", "192.0.2.7:%L", true },
        // maddr wins over received.
        RouteRow { "MaddrWins", "192.0.2.7:%L;maddr=127.0.0.1", true },
        // Neither: the Via host and port as they stand.
        RouteRow { "ViaHostAndPort", "127.0.0.1:%L", true }),
    [](const ::testing::TestParamInfo<RouteRow>& i) { return i.param.name; });

TEST(SipTransport, ReceivedRequestCarriesItsSourceInTheVia)
{
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    Peer sender;
    std::string params;
    stack.onMessage = [&](ztsip_msg* m, ztsip_dialog*) {
        // Parameters are numbered from 1, and each is followed by a semicolon here, so the joined
        // text also shows their order.
        for (uint32_t p = 1; p <= ztsip_msg_param_count(m, 19, 1); ++p)
            params += std::string(ztsip_msg_get(m, 19, 1, p).text) + ";";
    };
    // The Via port 5999 is deliberately not the sender's, so the rport value must come from the
    // datagram's source. It is filled in where the empty rport stood, and received is added at the
    // end.
    sender.sendTo(stack.port(), request("OPTIONS", "127.0.0.1:5999;branch=z9hG4bKv1;rport", "via-1"));
    ASSERT_TRUE(stack.pumpUntil([&] { return !params.empty(); }, 3000));
    EXPECT_EQ(params, "branch=z9hG4bKv1;rport=" + std::to_string(sender.port()) + ";received=127.0.0.1;");

    // The handler only appends; with the old text left in place the next wait would end at once.
    params.clear();
    // The host equals the source address and rport was not asked for, so nothing is added even
    // though the port still differs from the real one.
    sender.sendTo(stack.port(), request("OPTIONS", "127.0.0.1:5999;branch=z9hG4bKv2", "via-2"));
    ASSERT_TRUE(stack.pumpUntil([&] { return !params.empty(); }, 3000));
    EXPECT_EQ(params, "branch=z9hG4bKv2;") << "a Via that names the sender gets nothing added";
}

TEST(SipTransport, ResponseToANamedViaHostIsRefused)
{
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    // The test calls the dialog and send functions directly instead of running the stack, so it
    // holds the stack's lock itself.
    ZtsipStackLocker lock("test");
    ztsip_dialog* d = ztsip_dlg_new(stack.service());
    // The Via host is a name and there is no received or maddr parameter, so the response has no
    // numeric address to go to.
    const std::string text = "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP pc.example:5060;branch=z9hG4bKn\r\n"
                             "From: <sip:a@b>;tag=1\r\nTo: <sip:c@d>\r\nCall-ID: n\r\nCSeq: 1 OPTIONS\r\n"
                             "Content-Length: 0\r\n\r\n";
    ztsip_msg* m = ztsip_msg_parse_bytes(text.data(), (uint32_t)text.size());
    ASSERT_NE(m, nullptr);
    m->free_after_send = 1;
    EXPECT_EQ(ztsip_net_send(d, m), ZTSIP_ERR_VIA_HOST);
    // A refused response must not stay behind as an entry that waits for a name to resolve.
    EXPECT_EQ(ztsip_net_queue_length(), 0);
    ztsip_dlg_delete(d);
}

TEST(SipTransport, RepeatedInviteIsAnsweredWithTheLastResponse)
{
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    Peer peer;
    std::string via = "127.0.0.1:" + std::to_string(peer.port()) + ";branch=z9hG4bKrep1";
    std::string invite = request("INVITE", via, "repeat-1");
    peer.sendTo(stack.port(), invite);
    // No handler is set, so this 100 comes from the stack itself.
    EXPECT_EQ(peer.await(stack).rfind("SIP/2.0 100 Trying - ZTSIP\r\n", 0), 0u);
    peer.sendTo(stack.port(), invite);
    EXPECT_EQ(peer.await(stack).rfind("SIP/2.0 100 Trying - ZTSIP\r\n", 0), 0u);
    // The repeat was answered with the same 100 but not handed up, so the application sees one
    // INVITE and events[0] is its only entry.
    ASSERT_EQ(stack.count(ZTSIP_METHOD_INVITE), 1);
    // Answered now: a repeat gets the final answer, with the panel's tag.
    stack.respond(stack.events[0].dialog, 486);
    std::string busy = peer.await(stack);
    ASSERT_EQ(busy.rfind("SIP/2.0 486 Busy Here\r\n", 0), 0u) << busy;
    peer.sendTo(stack.port(), invite);
    std::string again = peer.await(stack);
    // The comparison covers the whole text: a To tag made anew for the repeat would already fail
    // here.
    EXPECT_EQ(again, busy);
    // A retransmission without the tag is matched to the dialog all the same.
    EXPECT_NE(busy.find("To: <sip:panel@127.0.0.1>;tag="), std::string::npos);
    EXPECT_EQ(stack.count(ZTSIP_METHOD_INVITE), 1);
}

TEST(SipTransport, AckForAnUnknownCallIsNotAnswered)
{
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    Peer peer;
    peer.sendTo(stack.port(),
        request("ACK", "127.0.0.1:" + std::to_string(peer.port()) + ";branch=z9hG4bKack", "ack-1", "gone"));
    // That nothing comes can only be shown by waiting, so a passing run spends the full 300 ms
    // here.
    EXPECT_EQ(peer.await(stack, 300), "") << "RFC 3261 17: an ACK gets no response";
    EXPECT_EQ(stack.service()->dialog_count, 1) << "it waits out the clean-up time";
    EXPECT_TRUE(stack.events.empty());
}

TEST(SipTransport, RequestRepeatedBeforeItsAnswerIsDropped)
{
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    Peer peer;
    std::string options
        = request("OPTIONS", "127.0.0.1:" + std::to_string(peer.port()) + ";branch=z9hG4bKopt1", "options-1");
    peer.sendTo(stack.port(), options);
    // The first copy must have been handed up before the second is sent, so that the second
    // arrives as a repeat of a request still without an answer.
    ASSERT_TRUE(stack.pumpUntil([&] { return stack.count(ZTSIP_METHOD_OPTIONS) == 1; }, 3000));
    peer.sendTo(stack.port(), options);
    stack.pump(100);
    EXPECT_EQ(stack.count(ZTSIP_METHOD_OPTIONS), 1) << "the repeat is the same transaction";
    ASSERT_EQ(stack.respond(stack.events[0].dialog, 200), 0);
    std::string ok = peer.await(stack);
    ASSERT_EQ(ok.rfind("SIP/2.0 200 OK\r\n", 0), 0u) << ok;
    peer.sendTo(stack.port(), options);
    // Equal to the last byte: the stored answer is sent again and not built a second time with,
    // say, another tag.
    EXPECT_EQ(peer.await(stack), ok) << "a repeat after the answer gets the answer again";
    EXPECT_EQ(stack.count(ZTSIP_METHOD_OPTIONS), 1);
}

struct RefusedRow {
    const char* name;
    const char* transport;
    // What ztsip_net_send must return at once, with nothing left in the queue.
    int result;
};

void PrintTo(const RefusedRow& row, std::ostream* os)
{
    *os << row.name;
}

class SipRefusedTransport : public ::testing::TestWithParam<RefusedRow> { };

// Not sent, and said so: neither a result of success for a message that
// never left nor an entry that waits for ever.
TEST_P(SipRefusedTransport, ResponseIsRefusedAtOnce)
{
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    ZtsipStackLocker lock("test");
    ztsip_dialog* d = ztsip_dlg_new(stack.service());
    const std::string text = std::string("SIP/2.0 200 OK\r\nVia: SIP/2.0/") + GetParam().transport
        + " 127.0.0.1:5060;branch=z9hG4bKn\r\nFrom: <sip:a@b>;tag=1\r\nTo: <sip:c@d>\r\nCall-ID: n\r\n"
          "CSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
    ztsip_msg* m = ztsip_msg_parse_bytes(text.data(), (uint32_t)text.size());
    ASSERT_NE(m, nullptr);
    // Hands the message over to the send; the test does not free it itself, though the send is
    // refused.
    m->free_after_send = 1;
    EXPECT_EQ(ztsip_net_send(d, m), GetParam().result);
    EXPECT_EQ(ztsip_net_queue_length(), 0);
    ztsip_dlg_delete(d);
}

// Two kinds of refusal: a transport name the stack does not know gives the same error as an
// unusable Via host, while TLS and SCTP are known names that cannot be opened.
INSTANTIATE_TEST_SUITE_P(Rows, SipRefusedTransport,
    ::testing::Values(RefusedRow { "UnknownTransport", "FOO", ZTSIP_ERR_VIA_HOST },
        // No TLS or SCTP layer exists.
        RefusedRow { "Tls", "TLS", ZTSIP_ERR_OPEN }, RefusedRow { "Sctp", "SCTP", ZTSIP_ERR_OPEN }),
    [](const ::testing::TestParamInfo<RefusedRow>& i) { return i.param.name; });

// A request the stack leaves to the application to answer.
const std::string c_referTo = "Refer-To: <sip:third@127.0.0.1>\r\n";

TEST(SipTransport, LargeDatagramLeavesWhole)
{
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    Peer peer;
    stack.onMessage = [&](ztsip_msg* m, ztsip_dialog* d) {
        if (m->type != ZTSIP_METHOD_REFER)
            return;
        ztsip_msg* r = ZTSIP_MsgCreate(1);
        r->type = ZTSIP_METHOD_RESPONSE;
        r->status_code = 200;
        // Twenty lines of about 214 bytes come to some 4290, well over one Ethernet frame. Each
        // line is filled with its own letter, 'b' for the first up to 'u' for the twentieth, so a
        // lost or misplaced piece of the answer would show.
        for (int i = 1; i <= 20; ++i)
            ztsip_msg_set(r, 54, i, 0, ("X-Filler-" + std::to_string(i) + ": " + std::string(200, 'a' + i)).c_str());
        // ZTSIP_MsgSend takes the address of a dialog pointer, so it gets a local copy.
        ztsip_dialog* dd = d;
        ZTSIP_MsgSend(stack.service(), r, &dd);
    };
    std::string via = "127.0.0.1:" + std::to_string(peer.port()) + ";branch=z9hG4bKbig";
    peer.sendTo(stack.port(), request("REFER", via, "big-1", "", c_referTo));
    std::string got = peer.await(stack);
    ASSERT_GT(got.size(), 4000u);
    EXPECT_EQ(got.rfind("SIP/2.0 200 OK\r\n", 0), 0u);
    EXPECT_NE(got.find("X-Filler-20: " + std::string(200, 'a' + 20) + "\r\n"), std::string::npos);
    // The last 21 bytes are the 17 of "Content-Length: 0" and two CR LF pairs, which proves that
    // the end of the answer arrived as well.
    EXPECT_EQ(got.substr(got.size() - 21), "Content-Length: 0\r\n\r\n");
}

TEST(SipTransport, ShortStreamWritesResumeInOrder)
{
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    Peer client(SOCK_STREAM);
    // Set before the connect, since the receive window is agreed in the handshake. With little
    // room on this side the stack's writes soon come up short.
    int small = 2048;
    ::setsockopt(client.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_TRUE(client.connectTo(stack.port()));
    const int count = 30;
    stack.onMessage = [&](ztsip_msg* m, ztsip_dialog* d) {
        if (m->type != ZTSIP_METHOD_REFER)
            return;
        ztsip_msg* r = ZTSIP_MsgCreate(1);
        r->type = ZTSIP_METHOD_RESPONSE;
        r->status_code = 200;
        // Forty lines of about 215 bytes make each answer nearly 9 KB, over 250 KB for the thirty
        // together, far more than both small buffers can hold.
        for (int i = 1; i <= 40; ++i)
            ztsip_msg_set(r, 54, i, 0, ("X-Filler-" + std::to_string(i) + ": " + std::string(200, 'k')).c_str());
        ztsip_dialog* dd = d;
        ZTSIP_MsgSend(stack.service(), r, &dd);
    };
    // The first request makes the connection's slot; then its send room is
    // made small, so the answers (about 9 KB each) cannot all go at once.
    std::string text = request("REFER", "127.0.0.1:5999;branch=z9hG4bKs0", "stream-0", "", c_referTo);
    text.replace(text.find("SIP/2.0/UDP"), 11, "SIP/2.0/TCP");
    ASSERT_EQ(::send(client.fd(), text.data(), text.size(), 0), (ssize_t)text.size());
    ASSERT_TRUE(stack.pumpUntil([&] { return stack.count(ZTSIP_METHOD_REFER) == 1; }, 3000));
    // Finds the stack's own end of the connection: a slot in use, which has a callback, that is
    // flagged as a stream connection. The slot exists by now because the first request has been
    // handed up.
    for (int i = 0; i < c_ztsipSlotCount; ++i) {
        ztsip_soc* s = &ztsip_osa_slots()[i];
        if (s->callback && (s->flags & ZTSIP_SOC_STREAM_CONN))
            ::setsockopt(s->fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    }
    std::string all;
    // Starts at 1 because stream-0 has already gone. Each request has its own Call-ID and branch,
    // so each makes a separate dialog, and the Call-ID later tells which answer belongs to it.
    for (int i = 1; i < count; ++i) {
        std::string r = request("REFER", "127.0.0.1:5999;branch=z9hG4bKs" + std::to_string(i),
            "stream-" + std::to_string(i), "", c_referTo, (uint32_t)i + 1);
        r.replace(r.find("SIP/2.0/UDP"), 11, "SIP/2.0/TCP");
        all += r;
    }
    // All 29 requests go out in one write, so the stack must split the byte stream into messages
    // by itself.
    ASSERT_EQ(::send(client.fd(), all.data(), all.size(), 0), (ssize_t)all.size());
    // Every request is handed up although the answers pile up: a connection that is full for
    // writing must still be read.
    ASSERT_TRUE(stack.pumpUntil([&] { return stack.count(ZTSIP_METHOD_REFER) == count; }, 5000));
    EXPECT_GT(ztsip_net_queue_length(), 0) << "the connection should have filled up";
    // A full connection is not an error, so no local status is reported to the application.
    EXPECT_EQ(stack.count(ZTSIP_METHOD_LOCAL_STATUS), 0);
    // Read slowly; the stack finishes each answer where it stopped.
    std::string received;
    char buf[1000];
    stack.pumpUntil(
        [&] {
            ssize_t n = ::recv(client.fd(), buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0)
                received.append(buf, (size_t)n);
            // Both conditions are needed. The stack's queue can be empty while the last bytes
            // still wait in the kernel's buffers, and a read can find nothing while the stack has
            // more to write.
            return ztsip_net_queue_length() == 0 && n <= 0;
        },
        10000);
    std::vector<std::string> answers;
    // Cuts the bytes at each blank line, which is enough because these answers have no body. A
    // byte lost or sent twice where a write resumed would break a header or leave an end without
    // its blank line.
    for (size_t at = 0; at < received.size();) {
        size_t end = received.find("\r\n\r\n", at);
        ASSERT_NE(end, std::string::npos) << "truncated answer at " << at << " of " << received.size();
        answers.push_back(received.substr(at, end + 4 - at));
        at = end + 4;
    }
    ASSERT_EQ((int)answers.size(), count) << received.size();
    // Compares answer i with Call-ID stream-i, so the answers must come whole and in the order of
    // their requests.
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(answers[i].rfind("SIP/2.0 200 OK\r\n", 0), 0u) << i;
        EXPECT_NE(answers[i].find("Call-ID: stream-" + std::to_string(i) + "\r\n"), std::string::npos) << i;
        EXPECT_NE(answers[i].find("X-Filler-40: " + std::string(200, 'k') + "\r\n"), std::string::npos) << i;
    }
}

TEST(SipTransport, UnknownCallIdFloodIsBounded)
{
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    Peer peer;
    std::string via = "127.0.0.1:" + std::to_string(peer.port());
    // One at a time, so that no datagram is lost to a full socket.
    int answered = 0;
    for (int i = 0; i < 300; ++i) {
        peer.sendTo(stack.port(),
            request("BYE", via + ";branch=z9hG4bKf" + std::to_string(i), "flood-" + std::to_string(i), "gone"));
        stack.pumpUntil(
            [&] {
                // Empties the socket on each try and counts what came; the loop moves on once the
                // count matches the number of requests sent so far.
                while (!peer.take().empty())
                    ++answered;
                return answered == i + 1;
            },
            2000);
        // Checked in every round, so going over the bound for a moment fails too, not just a wrong
        // final count.
        ASSERT_LE(stack.service()->dialog_count, c_ztsipMaxCleanupDialogs) << i;
    }
    // Holding to the bound costs no caller its answer: dialogs give way, responses do not.
    EXPECT_EQ(answered, 300) << "every BYE is still answered 481";
    EXPECT_EQ(stack.service()->dialog_count, c_ztsipMaxCleanupDialogs);

    // Requests handed up keep their dialogs, up to the bound.
    for (int i = 0; i < c_ztsipMaxDialogs + 40; ++i) {
        // Taken before the send, so the wait below ends on this request being handed up and not on
        // an earlier one.
        int before = stack.count(ZTSIP_METHOD_MESSAGE);
        peer.sendTo(stack.port(),
            request("MESSAGE", via + ";branch=z9hG4bKm" + std::to_string(i), "message-" + std::to_string(i)));
        // Below the bound the request is expected to come through, so the wait may be long. At the
        // bound it should be turned away, and a short wait keeps the remaining rounds from taking
        // two seconds each.
        stack.pumpUntil([&] { return stack.count(ZTSIP_METHOD_MESSAGE) > before; },
            stack.service()->dialog_count < c_ztsipMaxDialogs ? 2000 : 5);
    }
    EXPECT_EQ(stack.service()->dialog_count, c_ztsipMaxDialogs);
    // The dialogs left by the BYE requests still wait out their clean-up time and count towards
    // the total, so that many fewer MESSAGE requests find room.
    EXPECT_EQ(stack.count(ZTSIP_METHOD_MESSAGE), c_ztsipMaxDialogs - c_ztsipMaxCleanupDialogs);
}

TEST(SipTransport, SocketsAboveDescriptor1024Work)
{
    rlimit lim {};
    getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur < 1300) {
        // A process may raise its soft limit as far as the hard one without special rights. If the
        // hard limit is itself below 1300, the check after this skips the test.
        lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, 4096);
        setrlimit(RLIMIT_NOFILE, &lim);
    }
    if (lim.rlim_cur < 1300)
        GTEST_SKIP() << "the descriptor limit is below 1300";
    // Fill the low descriptors, so that the stack's sockets come above 1024.
    int fds[2];
    // The pipe carries no data; it only supplies a descriptor to duplicate.
    ASSERT_EQ(::pipe(fds), 0);
    std::vector<int> fillers;
    // dup returns the lowest free number, so once it gives 1100 or more the numbers below are all
    // taken and the next sockets come after them. 1024 matters because select() with its usual
    // fd_set cannot hold a descriptor from there on.
    while (fillers.empty() || fillers.back() < 1100) {
        int fd = ::dup(fds[0]);
        ASSERT_GE(fd, 0);
        fillers.push_back(fd);
    }
    {
        // The inner block destroys the stack and the peers before the fillers are closed, so the
        // low numbers stay taken for as long as the stack opens sockets.
        SipStack stack;
        ASSERT_TRUE(stack.ok());
        EXPECT_GE(stack.service()->udp_slot->fd, 1024);
        Peer peer;
        peer.sendTo(stack.port(),
            request("BYE", "127.0.0.1:" + std::to_string(peer.port()) + ";branch=z9hG4bKhigh", "high-1", "gone"));
        EXPECT_EQ(peer.await(stack).rfind("SIP/2.0 481 Call does not exist\r\n", 0), 0u);
        // The accepted connection gets a high descriptor too, so reading, writing and accepting on
        // a stream are covered as well as datagrams.
        Peer client(SOCK_STREAM);
        ASSERT_TRUE(client.connectTo(stack.port()));
        std::string bye = request("BYE", "127.0.0.1:5999;branch=z9hG4bKhigh2", "high-2", "gone");
        bye.replace(bye.find("SIP/2.0/UDP"), 11, "SIP/2.0/TCP");
        ASSERT_EQ(::send(client.fd(), bye.data(), bye.size(), 0), (ssize_t)bye.size());
        std::string got;
        char buf[2000];
        stack.pumpUntil(
            [&] {
                ssize_t n = ::recv(client.fd(), buf, sizeof buf, MSG_DONTWAIT);
                if (n > 0)
                    got.append(buf, (size_t)n);
                return got.find("\r\n\r\n") != std::string::npos;
            },
            10000);
        EXPECT_EQ(got.rfind("SIP/2.0 481 Call does not exist\r\n", 0), 0u) << got;
    }
    // Gives the descriptors back, since other tests may run later in this process.
    for (int fd : fillers)
        ::close(fd);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(SipTransport, ConnectionClosedByThePeerFreesItsSlot)
{
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    const int base = ztsip_osa_slots_in_use(); // the datagram socket and the listener
    {
        // The block's end destroys the client and so closes the connection from the peer's side.
        Peer client(SOCK_STREAM);
        ASSERT_TRUE(client.connectTo(stack.port()));
        std::string bye = request("BYE", "127.0.0.1:5999;branch=z9hG4bKcl", "closed-1", "gone");
        bye.replace(bye.find("SIP/2.0/UDP"), 11, "SIP/2.0/TCP");
        ASSERT_EQ(::send(client.fd(), bye.data(), bye.size(), 0), (ssize_t)bye.size());
        // A dialog for the BYE shows that the connection was accepted and read, so its slot must
        // be in use by now.
        ASSERT_TRUE(stack.pumpUntil([&] { return stack.service()->dialog_count == 1; }, 3000));
        EXPECT_EQ(ztsip_osa_slots_in_use(), base + 1);
    }
    // The peer has closed: the connection goes though its dialog still waits.
    EXPECT_TRUE(stack.pumpUntil([&] { return ztsip_osa_slots_in_use() == base; }, 3000));
    // The BYE's dialog is still in its clean-up time, which must not keep the closed connection's
    // slot.
    EXPECT_EQ(stack.service()->dialog_count, 1);
    stack.pump(20);
    // Checked again after more running: the count must not sink below the two base slots through a
    // second release.
    EXPECT_EQ(ztsip_osa_slots_in_use(), base);
}

struct BadRow {
    const char* name;
    // A std::string and not a plain pointer, because some rows contain zero bytes that must be
    // sent too.
    std::string bytes;
};

void PrintTo(const BadRow& row, std::ostream* os)
{
    *os << row.name;
}

class SipBadDatagram : public ::testing::TestWithParam<BadRow> { };

// Bad input is dropped, and the line answers the next good request.
TEST_P(SipBadDatagram, IsDroppedAndTheLineGoesOn)
{
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    Peer peer;
    peer.sendTo(stack.port(), GetParam().bytes);
    stack.pump(20);
    // None of the rows may reach the application, not even the MESSAGE whose headers are complete
    // but whose body is short.
    EXPECT_TRUE(stack.events.empty());
    peer.sendTo(stack.port(),
        request("BYE", "127.0.0.1:" + std::to_string(peer.port()) + ";branch=z9hG4bKafter", "after-1", "gone"));
    std::string got;
    stack.pumpUntil(
        [&] {
            // Reads all that is waiting and keeps only the answer to the good request, since the
            // bad input may have drawn an answer of its own.
            for (std::string m; !(m = peer.take()).empty();)
                if (m.find("Call-ID: after-1") != std::string::npos)
                    got = m;
            return !got.empty();
        },
        10000);
    EXPECT_EQ(got.rfind("SIP/2.0 481", 0), 0u) << got;
}

// The first two rows give their length because the text would otherwise end at its first zero
// byte. The short body has 5 bytes of the 500 announced; in a datagram the rest cannot follow
// later, so the message must be dropped and not waited for.
INSTANTIATE_TEST_SUITE_P(Rows, SipBadDatagram,
    ::testing::Values(BadRow { "Garbage", std::string("\x7f\x00\xff garbage\r\n\r\n", 16) },
        // A STUN Binding Response: no STUN client runs, so it goes nowhere.
        BadRow { "StunResponse", std::string("\x01\x01\x00\x00\x21\x12\xa4\x42", 8) },
        BadRow { "StartLineOnly", "INVITE sip:panel@127.0.0.1 SIP/2.0\r\n" },
        BadRow { "BodyShorterThanItsLength",
            "MESSAGE sip:panel@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:9;branch=z9hG4bKs\r\n"
            "From: <sip:a@b>;tag=1\r\nTo: <sip:p@q>\r\nCall-ID: short\r\nCSeq: 1 MESSAGE\r\n"
            "Content-Length: 500\r\n\r\nhello" },
        BadRow { "ResponseToNothing",
            "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 127.0.0.1:9;branch=z9hG4bKnone\r\nFrom: <sip:a@b>;tag=1\r\n"
            "To: <sip:p@q>;tag=2\r\nCall-ID: nothing\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n" }),
    [](const ::testing::TestParamInfo<BadRow>& i) { return i.param.name; });

TEST(SipTransport, StreamRecoversAfterAnOversizedBody)
{
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    Peer client(SOCK_STREAM);
    ASSERT_TRUE(client.connectTo(stack.port()));
    std::string huge = "MESSAGE sip:panel@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/TCP 127.0.0.1:9;branch=z9hG4bKh\r\n"
                       "From: <sip:a@b>;tag=1\r\nTo: <sip:p@q>\r\nCall-ID: huge\r\nCSeq: 1 MESSAGE\r\n"
                       "Content-Length: 99999999\r\n\r\n";
    // Only the headers are sent; the announced 99999999 bytes of body never follow.
    ASSERT_EQ(::send(client.fd(), huge.data(), huge.size(), 0), (ssize_t)huge.size());
    stack.pump(20);
    EXPECT_EQ(stack.count(ZTSIP_METHOD_MESSAGE), 0) << "never buffered until memory runs out";
    // Sent on the same connection. If the stack still waited for the announced body, it would
    // swallow this request as part of it and no 481 would come.
    std::string bye = request("BYE", "127.0.0.1:5999;branch=z9hG4bKok", "ok-1", "gone");
    bye.replace(bye.find("SIP/2.0/UDP"), 11, "SIP/2.0/TCP");
    ASSERT_EQ(::send(client.fd(), bye.data(), bye.size(), 0), (ssize_t)bye.size());
    std::string got;
    char buf[2000];
    stack.pumpUntil(
        [&] {
            ssize_t n = ::recv(client.fd(), buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0)
                got.append(buf, (size_t)n);
            return got.find("\r\n\r\n") != std::string::npos;
        },
        10000);
    EXPECT_EQ(got.rfind("SIP/2.0 481", 0), 0u) << got;
}

TEST(SipTransport, CleanupTimerEndsTheAnsweredDialog)
{
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    // Set before the request, so the dialog's clean-up time counts from this value and real time
    // plays no part.
    SipStack::drive(1000000);
    Peer peer;
    peer.sendTo(stack.port(),
        request("BYE", "127.0.0.1:" + std::to_string(peer.port()) + ";branch=z9hG4bKc1", "cleanup-1", "gone"));
    ASSERT_FALSE(peer.await(stack).empty());
    EXPECT_EQ(stack.service()->dialog_count, 1);
    // 9 s after the answer the dialog must still be there; the further second below makes 10 s,
    // when it must be gone. The two checks hold the clean-up time between those limits.
    SipStack::advance(9000);
    stack.pump(5);
    EXPECT_EQ(stack.service()->dialog_count, 1);
    SipStack::advance(1000);
    stack.pump(5);
    EXPECT_EQ(stack.service()->dialog_count, 0);
}

struct StunKindRow {
    const char* name;
    // The socket type of the peer, which decides whether the request goes by datagram or over a
    // connection.
    int type;
    // Whether the answer names the mapped address in place of the local one.
    bool mapped;
};

void PrintTo(const StunKindRow& row, std::ostream* os)
{
    *os << row.name;
}

class SipStunByKind : public ::testing::TestWithParam<StunKindRow> { };

// The address STUN found is the public side of the SIP datagram socket: a
// message over a TCP connection, whose mapping is another, keeps the local
// address.
TEST_P(SipStunByKind, AnswerNamesTheMappedAddressOnlyOverUdp)
{
    const StunKindRow& row = GetParam();
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    ztsip_serv* s = stack.service();
    // The result of a STUN query is written in by hand, so the test needs no server and no query
    // runs.
    s->stun_enabled = 1;
    s->stun.state = ZTSTUN_STATE_DONE;
    ztsip_osa_str_to_addr("192.0.2.10", &s->stun.mapped);
    s->stun.mapped.family = 1;
    s->stun.mapped.port = 40000;
    stack.onMessage = [&](ztsip_msg* m, ztsip_dialog* d) {
        if (m->type == ZTSIP_METHOD_OPTIONS)
            stack.respond(d, 200);
    };
    Peer peer(row.type);
    std::string answer;
    if (row.type == SOCK_DGRAM) {
        peer.sendTo(stack.port(),
            request("OPTIONS", "127.0.0.1:" + std::to_string(peer.port()) + ";branch=z9hG4bKk1", "kind-1"));
        answer = peer.await(stack);
    } else {
        ASSERT_TRUE(peer.connectTo(stack.port()));
        // The Via port 5999 has no listener and need not have one: the answer to a request from a
        // stream comes back on the same connection.
        std::string text = request("OPTIONS", "127.0.0.1:5999;branch=z9hG4bKk2", "kind-2");
        text.replace(text.find("SIP/2.0/UDP"), 11, "SIP/2.0/TCP");
        ASSERT_EQ(::send(peer.fd(), text.data(), text.size(), 0), (ssize_t)text.size());
        char buf[2000];
        stack.pumpUntil(
            [&] {
                ssize_t n = ::recv(peer.fd(), buf, sizeof buf, MSG_DONTWAIT);
                if (n > 0)
                    answer.append(buf, (size_t)n);
                return answer.find("\r\n\r\n") != std::string::npos;
            },
            3000);
    }
    ASSERT_EQ(answer.rfind("SIP/2.0 200 OK\r\n", 0), 0u) << answer;
    // The request's To names the loopback host, so the mapped address can only come from the
    // stack. The two checks together demand exactly one form: the mapped one for a datagram, the
    // local one for a stream.
    EXPECT_EQ(answer.find("To: <sip:panel@192.0.2.10>") != std::string::npos, row.mapped) << answer;
    EXPECT_EQ(answer.find("To: <sip:panel@127.0.0.1>") != std::string::npos, !row.mapped) << answer;
}

INSTANTIATE_TEST_SUITE_P(Rows, SipStunByKind,
    ::testing::Values(StunKindRow { "Datagram", SOCK_DGRAM, true }, StunKindRow { "Stream", SOCK_STREAM, false }),
    [](const ::testing::TestParamInfo<StunKindRow>& i) { return i.param.name; });

} // namespace

namespace {

// A stream socket's non-blocking connect to the stack's port on 127.0.0.1.
int connectStream(uint16_t port)
{
    // Being non-blocking, the connect usually returns before the handshake is done, so its result
    // is not looked at here; connected() finds the outcome. The caller closes the descriptor.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return fd;
}

// Whether the connect completed within the time (ms), without an error.
bool connected(int fd, int ms)
{
    // A socket turns writable when its connect fails as well as when it succeeds, so being ready
    // is not enough and SO_ERROR has to be read for the outcome. If the time runs out, poll
    // returns 0 and the answer is false.
    pollfd p { fd, POLLOUT, 0 };
    int error = -1;
    socklen_t length = sizeof error;
    return ::poll(&p, 1, ms) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

// A burst of connections all complete while the stack is busy elsewhere
// (the kernel holds them until the stack accepts), and the stack takes each
// once it polls.
TEST(SipTransport, ABurstOfConnectionsIsAllAccepted)
{
    SipStack stack(2);
    ASSERT_TRUE(stack.ok());
    const int base = ztsip_osa_slots_in_use();
    constexpr int c_burst = 12;
    std::vector<int> fds;
    // The stack is not run between these connects or during the checks after them, so all twelve
    // have to fit into the listener's queue in the kernel.
    for (int i = 0; i < c_burst; ++i)
        fds.push_back(connectStream(stack.port()));
    for (int i = 0; i < c_burst; ++i)
        EXPECT_TRUE(connected(fds[i], testDeadlineMs(3000))) << "connection " << i;
    // Each accepted connection takes one slot, so the count must rise by exactly the size of the
    // burst.
    EXPECT_TRUE(stack.pumpUntil([&] { return ztsip_osa_slots_in_use() == base + c_burst; }, testDeadlineMs(3000)))
        << ztsip_osa_slots_in_use() - base;
    for (int fd : fds)
        ::close(fd);
}

// A next hop by name: the stack listens at once, not only once the
// resolver (here one that never answers) has given its address.
TEST(SipTransport, TheListenerOpensBeforeTheNextHopsNameResolves)
{
    SipStack stack(2, "registrar.test", 5060, "", "127.0.0.9");
    ASSERT_TRUE(stack.ok()) << stack.result();
    // Connects without running the stack first, so the listener must have been opened while the
    // stack was being set up, with the name still unresolved.
    const int fd = connectStream(stack.port());
    EXPECT_TRUE(connected(fd, testDeadlineMs(3000)));
    ::close(fd);
}

} // namespace

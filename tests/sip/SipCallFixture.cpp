/*
 * Sets up the SIP stack for the call tests and records what it does. SetUp creates the stack,
 * points its service at the local description and Contact, and installs the media and ring hooks
 * and the send observer. From then on the hooks, plain functions without a fixture pointer, write
 * to static members that the tests read. Tests act as the application through request() and
 * respond(), which build a message and hand it to the stack. TearDown destroys the stack before
 * the things it points to.
 */
#include "SipCallFixture.h"

#include "sip/ztapp.h"
#include "sip/ztsip_transport.h"

std::vector<std::string> SipCallFixture::s_sent;
int SipCallFixture::s_mediaStarts = 0;
int SipCallFixture::s_mediaStops = 0;
int SipCallFixture::s_rings = 0;
int SipCallFixture::s_ringbacks = 0;
int SipCallFixture::s_silences = 0;

namespace {

const char* const c_local = "v=0\r\n"
                            "o=panel 1000 1000 IN IP4 127.0.0.1\r\n"
                            "s=-\r\n"
                            "c=IN IP4 127.0.0.1\r\n"
                            "t=0 0\r\n"
                            "m=audio 50000 RTP/AVP 0 101\r\n"
                            "a=rtpmap:0 PCMU/8000\r\n"
                            "a=rtpmap:101 telephone-event/8000\r\n"
                            "a=fmtp:101 0-15\r\n";

void observe(const ztsip_xport_block*, uint32_t, const uint8_t* bytes, uint32_t length)
{
    SipCallFixture::s_sent.emplace_back(reinterpret_cast<const char*>(bytes), length);
}

void play(ztsip_dialog*, uint32_t kind, bool)
{
    ++(kind ? SipCallFixture::s_ringbacks : SipCallFixture::s_rings);
}

void silence(ztsip_dialog*)
{
    ++SipCallFixture::s_silences;
}

void* mediaStart(ztsip_dialog*, int)
{
    ++SipCallFixture::s_mediaStarts;
    // A distinct non-null handle for each start; mediaStop gets it back and frees it.
    return new int(0);
}

void mediaStop(void* handle)
{
    ++SipCallFixture::s_mediaStops;
    delete static_cast<int*>(handle);
}

const ZtappHooks c_hooks = { play, silence, mediaStart, mediaStop };

} // namespace

void SipCallFixture::SetUp()
{
    // Statics outlive a single test, so they are cleared before the new stack can send anything.
    s_sent.clear();
    s_mediaStarts = s_mediaStops = s_rings = s_ringbacks = s_silences = 0;
    stack = std::make_unique<SipStack>();
    ASSERT_TRUE(stack->ok());
    m_localText = c_local;
    m_local = ztsdp_new();
    ASSERT_EQ(ztsdp_parse(m_localText.c_str(), (uint32_t)m_localText.size(), m_local), 0);
    ztsip_serv* s = stack->service();
    s->sdp = m_local;
    // The service keeps bare pointers into m_localText and m_contact, so neither string may be
    // changed or freed while the stack lives.
    s->sdp_text = m_localText.data();
    s->sdp_length = (uint32_t)m_localText.size();
    s->next_rtp_port = 50000;
    // Peers send their in-dialog requests to the Contact: it names the port.
    m_contact = "sip:panel@127.0.0.1:" + std::to_string(stack->port());
    s->config->contact_uri = m_contact.c_str();
    ztapp_set_hooks(&c_hooks);
    ztsip_net_set_send_observer(observe);
}

void SipCallFixture::TearDown()
{
    // Goes first, while the hooks, the observer and the parsed description that the service refers
    // to still exist.
    stack.reset();
    ztsip_net_set_send_observer(nullptr);
    ztapp_set_hooks(nullptr);
    ztsdp_delete(m_local, nullptr);
}

std::vector<std::string> SipCallFixture::sent(const std::string& startLine) const
{
    std::vector<std::string> out;
    for (const std::string& t : s_sent)
        if (t.rfind(startLine, 0) == 0)
            out.push_back(t);
    return out;
}

int SipCallFixture::respond(ztsip_dialog* dialog, uint16_t status, uint32_t method)
{
    ztsip_msg* m = ZTSIP_MsgCreate(1);
    m->type = ZTSIP_METHOD_RESPONSE;
    m->status_code = status;
    m->cseq_method = method;
    // ZTSIP_MsgSend takes the address of a dialog pointer and can replace it; a local copy keeps
    // the caller's pointer as it was.
    ztsip_dialog* d = dialog;
    return ZTSIP_MsgSend(stack->service(), m, &d);
}

int SipCallFixture::request(
    uint32_t method, const std::string& uri, ztsip_dialog** dialog, bool sdp, ztsip_dialog* referring)
{
    ztsip_msg* m = ZTSIP_MsgCreate(1);
    m->type = method;
    m->app_context = stack.get();
    m->referring_dialog = referring;
    // A request inside a dialog passes an empty address and leaves both fields unset.
    if (!uri.empty()) {
        ztsip_msg_set(m, 10, 1, 0, uri.c_str());
        ztsip_msg_set(m, 16, 1, 0, uri.c_str());
    }
    if (sdp) {
        m->body_type = ZTSIP_BODY_SDP;
        m->content_length = 1;
    }
    return ZTSIP_MsgSend(stack->service(), m, dialog);
}

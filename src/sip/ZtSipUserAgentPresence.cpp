// The panel's presence as a watcher sees it: one document that always says
// "busy", sent in the NOTIFY that answers a subscription.
#include "sip/ZtSipUserAgent.h"

#include "base/Logger.h"
#include "sip/ztsip_msg.h"
#include "xml/XmlWriter.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The contact comes from the settings: a quote or an ampersand in it must
// not end the attribute or break the document.
std::string attributeText(const char* text)
{
    GfString out;
    XmlWriter::escape(text != nullptr ? text : "", out);
    return std::string(out.data(), out.size());
}

} // namespace

std::string ZtSipUserAgent::BuildPresenceBody(const char* contact)
{
    return std::string("<?xml version='1.0' encoding='UTF-8'?> ")
        + "<presence xmlns='urn:ietf:params:xml:ns:pidf' "
          "xmlns:dm='urn:ietf:params:xml:ns:pidf:data-model' "
          "xmlns:rpid='urn:ietf:params:xml:ns:pidf:rpid' "
          "xmlns:c='urn:ietf:params:xml:ns:pidf:cipid' "
          "entity='"
        + attributeText(contact)
        + "'>"
          "<tuple id='t76621272'>"
          "<status><basic>open</basic></status></tuple>"
          "<dm:person id='p82026346'>"
          "<rpid:activities><rpid:busy/></rpid:activities>"
          "<dm:note>Busy</dm:note>"
          "</dm:person></presence>";
}

int ZtSipUserAgent::AttachPresence(ztsip_msg* m, const char* contact)
{
    m->event_package = 1;
    int r = ztsip_msg_set(m, 74, 1, 0, "presence");
    // A NOTIFY names the state of its subscription: the watcher's is active.
    m->subscr_state_id = 2;
    if (r == 0)
        r = ztsip_msg_set(m, 71, 1, 0, "active");
    if (r == 0)
        r = ztsip_msg_set(m, 54, 1, 0, "Content-Type: application/pidf+xml");
    if (r != 0)
        return r;
    const std::string body = BuildPresenceBody(contact);
    m->body = static_cast<uint8_t*>(std::malloc(body.size() + 1));
    Logger::Instance()->Log(LogCat::Sip, LogLevel::Diag, "got other content = %p", static_cast<void*>(m->body));
    if (!m->body) {
        Logger::Instance()->Log(LogCat::Sip, LogLevel::Fatal, "No mem for NOTIFY data");
        return 0;
    }
    std::memcpy(m->body, body.c_str(), body.size() + 1);
    m->content_length = static_cast<uint32_t>(body.size());
    m->body_type = ZTSIP_BODY_OTHER;
    return 0;
}

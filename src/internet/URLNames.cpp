// The names of a dynamic-image resource: the "$" codes of its file expanded
// for a button state, the percent-encoding of what is sent, the file and path
// of the request, the image name a load is queued and cached under, and the
// full URL text.
#include "internet/URL.h"

#include "base/Logger.h"
#include "kv/net/IpConfig.h"
#include "kv/net/kvIpConfig.h"
#include "kv/net/kvMacAddress.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "ui/widgets/Model.h"
#include "ui/widgets/State.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Names the interface whose address and MAC the codes report; without a PHAL, or when it gives no
// name, "eth0" stands in, so callers get a non-null string.
const char* primaryInterface()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    const char* name = phal ? phal->primaryEthernetInterface() : nullptr;
    return name ? name : "eth0";
}

GfString number(long value)
{
    const std::string text = std::to_string(value);
    return GfString(text.data(), text.size());
}

// The replacement of one complete code; false for an unknown one.
bool expand(const char code[2], const State& state, GfString& out)
{
    Logger* log = Logger::Instance();
    const Model* model = state.getOwner();
    // The code is two bare characters with no terminator, so it is compared character by character
    // and not as a C string.
    auto is = [code](const char* name) { return code[0] == name[0] && code[1] == name[1]; };
    LocalInfo* settings = LocalInfo::getInstance();
    // A state without an owner still expands its model codes: the numeric ones become 0 and BN
    // becomes empty text, so they don't count as unknown.
    if (is("AC"))
        out += number(model ? model->getAddressCode() : 0);
    else if (is("AP"))
        out += number(model ? model->getAddressPort() : 0);
    else if (is("BN"))
        out += model ? model->getName() : GfString();
    else if (is("BX"))
        out += number(model ? model->getRect().width() : 0);
    else if (is("BY"))
        out += number(model ? model->getRect().height() : 0);
    else if (is("CC"))
        out += number(model ? model->getChannelCode() : 0);
    else if (is("CP"))
        out += number(model ? model->getChannelPort() : 0);
    else if (is("DV"))
        out += number(settings->get(&LocalRecord::deviceNumber));
    else if (is("HN") || is("IP")) {
        IpConfig config {};
        // The config starts zeroed, so a field the call did not fill reads as empty. The warning
        // needs both a failed call and an empty field; a failed call that still filled the wanted
        // field has its text used.
        if (kvIpConfigGet(&config, primaryInterface(), nullptr) != 0
            && (is("HN") ? config.hostname[0] == 0 : config.ipAddress[0] == 0))
            log->Log(LogCat::Graphic, LogLevel::Warn,
                is("HN") ? "URL::convertEscaped: couldn't get Hostname"
                         : "URL::convertEscaped: couldn't get IP address");
        else
            out += is("HN") ? config.hostname : config.ipAddress;
    } else if (is("ID")) {
        // Removed.
    } else if (is("LC"))
        out += number(model ? model->getLevelCode() : 0);
    else if (is("LP"))
        out += number(model ? model->getLevelPort() : 0);
    else if (is("MC")) {
        unsigned char mac[6] = {};
        if (kvMacAddressGet(mac, primaryInterface()) != 0) {
            log->Log(
                LogCat::Graphic, LogLevel::Warn, "URL::convertEscaped: Couldn't get MAC: %s", std::strerror(errno));
            // After a failure the code still expands, to 00:00:00:00:00:00, whatever the call may
            // have left in the array.
            std::memset(mac, 0, sizeof mac);
        }
        // Six pairs of hex digits, five colons and the terminator: 12 + 5 + 1 = 18.
        char text[18];
        std::snprintf(
            text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
        out += text;
    } else if (is("PX"))
        out += number(settings->get(&LocalRecord::screenWidth));
    else if (is("PY"))
        out += number(settings->get(&LocalRecord::screenHeight));
    else if (is("ST"))
        out += number(static_cast<long>(state.getStateNumber()) + 1);
    else if (is("SY"))
        out += number(settings->get(&LocalRecord::masterSystem));
    else
        return false;
    // Reached also when a code added nothing, as with ID, so the caller drops that code from the
    // text and does not copy it through.
    return true;
}

} // namespace

// Scans left to right, copying plain text and replacing codes: with state number 0, "cam$ST.jpg"
// becomes "cam1.jpg". Inserted values are not scanned again, so a "$" inside a button name stays
// as it is.
GfString URL::convertEscaped(const State* state) const
{
    if (!state) {
        Logger::Instance()->Log(LogCat::Button, LogLevel::Warn, "URL::convertEscaped: Null State");
        return GfString();
    }
    // The scan runs over its own copy of the file name, so a field set meanwhile cannot shift the
    // positions.
    const GfString file = location().file;
    GfString out;
    std::size_t at = 0;
    while (at < file.size()) {
        const std::size_t dollar = file.find('$', at);
        if (dollar == GfString::npos) {
            out.append(file, at, GfString::npos);
            break;
        }
        out.append(file, at, dollar - at);
        // This test comes before the code lookup, so "$$ST" gives the literal "$ST" and not a
        // state number.
        if (dollar + 1 < file.size() && file[dollar + 1] == '$') {
            out += '$';
            at = dollar + 2;
            continue;
        }
        // An incomplete code at the end passes through like an unknown one.
        if (dollar + 2 >= file.size()) {
            Logger::Instance()->Log(LogCat::Graphic, LogLevel::Warn, "Unknown escape code ");
            out.append(file, dollar, GfString::npos);
            break;
        }
        const char code[2] = { file[dollar + 1], file[dollar + 2] };
        if (!expand(code, *state, out)) {
            Logger::Instance()->Log(LogCat::Graphic, LogLevel::Warn, "Unknown escape code ");
            // The "$" and both characters after it are kept, so an unknown code such as "$ZZ"
            // stays visible in the request.
            out.append(file, dollar, 3);
        }
        at = dollar + 3;
    }
    return out;
}

// Percent-encodes the listed characters, so a space (0x20) becomes "%20". "%" is not in the list,
// so text that is already encoded is not encoded twice; "/", "?", "&" and "=" also pass unchanged.
GfString URL::encode(const GfString& text)
{
    static const char c_escaped[] = " \"#',<>[\\]^`{|}~";
    static const char c_hex[] = "0123456789ABCDEF";
    GfString out;
    for (unsigned char c : text) {
        // Control characters and bytes above 0x7E are dropped, not encoded. This also keeps a zero
        // byte from strchr, which would match it to the list's terminator.
        if (c < 0x20 || c > 0x7E)
            continue;
        if (std::strchr(c_escaped, c) != nullptr) {
            out += '%';
            out += c_hex[c >> 4];
            out += c_hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

GfString URL::getFile(const State* state) const
{
    const Location l = location();
    // Codes are expanded before encoding, so a space that comes from a button name is encoded too.
    // FTP names stay raw, and without a state the codes remain in the name.
    if (l.hasEscapes && state)
        return l.isFtp ? convertEscaped(state) : encode(convertEscaped(state));
    return l.isFtp ? l.file : encode(l.file);
}

// Starts with a slash whether or not there is a path: "img" and "a.jpg" give "/img/a.jpg", an
// empty path gives "/a.jpg".
GfString URL::getPathFile(const State* state) const
{
    GfString out;
    const GfString path = encode(location().path);
    if (!path.empty())
        out = "/" + path;
    return out + "/" + getFile(state);
}

GfString URL::getImageName(const State* state) const
{
    // With codes in the file the name is built from the expanded location, so states that expand
    // differently get separate images and states that expand alike share one. Otherwise the
    // resource's own name serves all its states.
    if (state && m_hasEscapes.load())
        return location().host + getPathFile(state);
    return getName();
}

// User and password are left out of the text.
GfString URL::getFullUrl(const State* state) const
{
    const Location l = location();
    return l.protocol + "://" + l.host + getPathFile(state);
}

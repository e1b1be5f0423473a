#include "sip/SipDialString.h"

#include "sip/ztsip_uri.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// The longest Request-URI the agent places.
constexpr std::size_t c_maxUri = 127;

SipDialTarget refused(std::string why)
{
    return { {}, std::move(why) };
}

// The first character that cannot stand in a Request-URI, described.
std::string badCharacter(const char* text)
{
    char why[96] = {};
    for (std::size_t i = 0; text[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            std::snprintf(why, sizeof why, "control character 0x%02x at position %zu", c, i);
        else if (c == ' ')
            std::snprintf(why, sizeof why, "a blank at position %zu", i);
        else if (c == '<' || c == '>' || c == '"')
            std::snprintf(why, sizeof why, "'%c' at position %zu", c, i);
        if (why[0])
            return why;
    }
    return {};
}

bool startsWithScheme(const char* text)
{
    return strncasecmp(text, "sip:", 4) == 0 || strncasecmp(text, "sips:", 5) == 0;
}

} // namespace

SipDialTarget sipDialTarget(const char* dialString, const char* scheme, const char* host)
{
    if (!dialString)
        return refused("no dial string");
    if (std::string bad = badCharacter(dialString); !bad.empty())
        return refused(bad);
    std::string uri;
    if (std::strchr(dialString, '@')) {
        // An address of its own: it must read as a SIP URI with a user and
        // a host, or the stack could not route it.
        uri = startsWithScheme(dialString) ? dialString : std::string(scheme) + dialString;
        if (uri.size() > c_maxUri)
            return refused("longer than an address may be");
        if (std::strchr(dialString, '@') != std::strrchr(dialString, '@'))
            return refused("more than one '@' in " + uri);
        ztsip_uri parsed {};
        parsed.text = uri.c_str();
        parsed.text_len = static_cast<uint16_t>(uri.size());
        if (ztsip_uri_parse(&parsed) != 0 || !parsed.user_len || !parsed.host_len)
            return refused("not a SIP address (user@host or user@host:port): " + uri);
        return { uri, {} };
    }
    uri = std::string(scheme) + dialString + "@" + host;
    if (uri.size() > c_maxUri)
        return refused("too long for an address");
    return { uri, {} };
}

#include "command/CommandRedaction.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr const char* c_hidden = "<redacted>";

// Everything after the code is secret: passwords, user codes, key strokes,
// the remote desktop's password, the initial text of the private keyboards
// and keypads.
constexpr const char* c_secretCodes[]
    = { "^PWD", "@PWD", "@PRO", "^LPS", "^LPR", "^VKS", "^BVP", "@PKB", "@PKP", "PKEY" };

struct SecretMarker {
    const char* code;
    const char* marker;
};

// From the marker on: the password option of ^BMF and of the resource
// commands, the SIP password of ^PHN.
constexpr SecretMarker c_secretMarkers[] = {
    { "^BMF", "%VP" },
    { "@BMF", "%VP" },
    { "^RAF", "%S" },
    { "^RMF", "%S" },
    { "^PHN", "PASSWORD" },
    { "?PHN", "PASSWORD" },
};

bool hasCode(const char* text, const char* code)
{
    return strncasecmp(text, code, std::strlen(code)) == 0;
}

} // namespace

std::string cmdRedactForLog(const char* text)
{
    for (const char* code : c_secretCodes)
        if (hasCode(text, code))
            return std::string(code) + c_hidden;
    for (const SecretMarker& secret : c_secretMarkers) {
        if (!hasCode(text, secret.code))
            continue;
        if (const char* at = std::strstr(text, secret.marker))
            return std::string(text, static_cast<std::size_t>(at - text)) + c_hidden;
    }
    return text;
}

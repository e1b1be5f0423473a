// What a dial string of the master calls. A number (or any user part) is
// called at the proxy: "sip:" number "@" proxy. A dial string that names its
// own address (user@host, with an optional port and "sip:" or "sips:") is
// called there as it is. Either must make a Request-URI of one line that
// the stack can route, so control characters, blanks and angle brackets are
// refused with the reason, naming the character and where it stood.
#pragma once

#include <string>

struct SipDialTarget {
    // The Request-URI to call; empty when refused.
    std::string uri;
    // Why the dial string was refused.
    std::string refusal;
};

// scheme is the panel's Request-URI prefix ("sip:"), host the proxy (or,
// without one, the panel's own address).
SipDialTarget sipDialTarget(const char* dialString, const char* scheme, const char* host);

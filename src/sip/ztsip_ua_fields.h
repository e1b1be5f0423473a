// Small field helpers that the user-agent core's files share: fields as
// strings, parameters by name, tags, and the configuration's texts.
#pragma once

#include <cstdint>
#include <string>

struct ztsip_msg;
struct ztsip_dialog;

// Field numbers of the message model that the core uses by name.
enum : uint32_t {
    c_fCallId = 1,
    c_fContactDisp = 2,
    c_fContactParams = 4,
    c_fContactUri = 5,
    c_fFromDisp = 6,
    c_fFromParams = 8,
    c_fFromUri = 9,
    c_fRequestUri = 10,
    c_fReason = 12,
    c_fToDisp = 13,
    c_fToParams = 15,
    c_fToUri = 16,
    c_fViaParams = 19,
    c_fWwwAuth = 23,
    c_fAuthz = 25,
    c_fProxyAuth = 27,
    c_fProxyAuthz = 29,
    c_fRouteUri = 31,
    c_fRecordRouteUri = 33,
    c_fUserAgent = 34,
    c_fRequire = 43,
    c_fProxyRequire = 45,
    c_fSupported = 47,
    c_fUnsupported = 49,
    c_fAccept = 53,
    c_fUnknown = 54,
    c_fReferToUri = 66,
    c_fSubStateToken = 71,
    c_fEventToken = 74,
};

namespace ztsip_ua {

std::string field(ztsip_msg* m, uint32_t f, uint32_t instance = 1, uint32_t param = 0);
int setField(ztsip_msg* m, uint32_t f, uint32_t instance, const std::string& value);
// The value after "name=" of the first parameter so named ("" when none);
// *found tells a flag parameter or an empty value from an absent one.
std::string param(ztsip_msg* m, uint32_t f, uint32_t instance, const char* name, uint32_t* index = nullptr);
// Removes every parameter so named from the field's instance.
void removeParam(ztsip_msg* m, uint32_t f, uint32_t instance, const char* name);
// Appends a parameter after the instance's last one.
int appendParam(ztsip_msg* m, uint32_t f, uint32_t instance, const std::string& text);
// Whether some instance of an option-tag list (Require, Supported...) holds
// the tag.
bool hasOption(ztsip_msg* m, uint32_t f, uint32_t count, const char* tag);
bool hasTag(ztsip_msg* m, uint32_t params);
int addTag(ztsip_msg* m, uint32_t params);
// A configuration text (pointer and length, the length 0 meaning "up to the
// NUL").
std::string text(const char* p, uint16_t len);
// The text between double quotes, or the whole text without them.
std::string unquote(const std::string& v);
// Remote target text of the dialog from a URI (cut at the record's size).
void setRemoteTarget(ztsip_dialog* d, const std::string& uri);

} // namespace ztsip_ua

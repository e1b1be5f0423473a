#include "sip/ztsip_ua_fields.h"

#include "sip/ztsip_dialog.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_ua.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace ztsip_ua {

std::string field(ztsip_msg* m, uint32_t f, uint32_t instance, uint32_t p)
{
    ztsip_field_text t = ztsip_msg_get(m, f, instance, p);
    return std::string(t.text, t.length);
}

int setField(ztsip_msg* m, uint32_t f, uint32_t instance, const std::string& v)
{
    uint32_t len = (uint32_t)v.size();
    return ztsip_msg_field(0, m, f, instance, 0, 0, 0, const_cast<char*>(v.c_str()), &len, nullptr);
}

std::string param(ztsip_msg* m, uint32_t f, uint32_t instance, const char* name, uint32_t* index)
{
    char value[301];
    uint32_t len = 0, at = 0;
    if (ztsip_msg_find_param(m, f, instance, name, &at, value, &len) != 0 || !at)
        len = 0;
    if (index)
        *index = len ? at : 0;
    // A flag parameter reads as length 1 with no value.
    if (len == 1 && at && field(m, f, instance, at).find('=') == std::string::npos)
        return std::string();
    return std::string(value, len);
}

void removeParam(ztsip_msg* m, uint32_t f, uint32_t instance, const char* name)
{
    size_t n = std::strlen(name);
    for (uint32_t p = 1; p <= ztsip_msg_param_count(m, f, instance);) {
        std::string v = field(m, f, instance, p);
        size_t start = v.find_first_not_of(" \t");
        if (start != std::string::npos && strncasecmp(v.c_str() + start, name, n) == 0
            && (name[n - 1] == '=' || v.size() == start + n || v[start + n] == '=' || v[start + n] == ' ')) {
            uint32_t zero = 0;
            ztsip_msg_field(0, m, f, instance, p, 0, 0, nullptr, &zero, nullptr);
            continue;
        }
        ++p;
    }
}

int appendParam(ztsip_msg* m, uint32_t f, uint32_t instance, const std::string& t)
{
    return ztsip_msg_set(m, f, instance, ztsip_msg_param_count(m, f, instance) + 1, t.c_str());
}

bool hasOption(ztsip_msg* m, uint32_t f, uint32_t count, const char* tag)
{
    for (uint32_t i = 1; i <= count; ++i)
        for (uint32_t p = 1; p <= ztsip_msg_param_count(m, f, i); ++p) {
            std::string v = field(m, f, i, p);
            size_t a = v.find_first_not_of(" \t"), b = v.find_last_not_of(" \t");
            if (a != std::string::npos && strcasecmp(v.substr(a, b - a + 1).c_str(), tag) == 0)
                return true;
        }
    return false;
}

bool hasTag(ztsip_msg* m, uint32_t params)
{
    uint32_t index = 0;
    param(m, params, 1, "tag=", &index);
    return index != 0;
}

int addTag(ztsip_msg* m, uint32_t params)
{
    char tag[80];
    ztsip_ua_random_text("tag=", tag, sizeof tag);
    return appendParam(m, params, 1, tag);
}

std::string text(const char* p, uint16_t len)
{
    return p ? std::string(p, len ? len : std::strlen(p)) : std::string();
}

std::string unquote(const std::string& v)
{
    size_t a = v.find('"');
    if (a == std::string::npos)
        return v;
    size_t b = v.find('"', a + 1);
    return v.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}

void setRemoteTarget(ztsip_dialog* d, const std::string& uri)
{
    std::snprintf(d->remote_target, sizeof d->remote_target, "%s", uri.c_str());
    d->remote_target_len = (uint16_t)std::strlen(d->remote_target);
}

} // namespace ztsip_ua

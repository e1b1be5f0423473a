#include "base/UrlRedaction.h"

GfString redactUrl(std::string_view url)
{
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return GfString(url);
    const std::size_t start = scheme + 3;
    const std::size_t end = url.find_first_of("/?#", start);
    const std::string_view authority = url.substr(start, end == std::string_view::npos ? url.npos : end - start);
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos)
        return GfString(url);
    const std::string_view info = authority.substr(0, at);
    const std::size_t colon = info.find(':');
    GfString shown(url.substr(0, start));
    shown += info.substr(0, colon);
    if (colon != std::string_view::npos)
        shown += ":***";
    shown += url.substr(start + at);
    return shown;
}

#include "core/GpuMemory.h"

#include "kv/kvSysRoot.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace {

constexpr std::string_view c_Option = "gpu_memory=";
constexpr std::uint64_t c_Max = std::numeric_limits<std::uint64_t>::max();

std::uint64_t shifted(std::uint64_t value, int bits)
{
    return value > (c_Max >> bits) ? c_Max : value << bits;
}

std::uint64_t optionValue(std::string_view word)
{
    std::uint64_t value = 0;
    for (char c : word) {
        if (c >= '0' && c <= '9') {
            std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
            value = value > (c_Max - digit) / 10 ? c_Max : value * 10 + digit;
        } else if (c == 'M' || c == 'm') {
            value = shifted(value, 20);
        } else if (c == 'K' || c == 'k') {
            value = shifted(value, 10);
        }
    }
    return value;
}

} // namespace

std::uint64_t GpuMemory::read()
{
    std::ifstream file(kvSysPath("/proc/cmdline"));
    if (!file)
        return 0;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return parse(text);
}

std::uint64_t GpuMemory::parse(std::string_view text)
{
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        std::size_t at = line.find(c_Option);
        if (at != std::string_view::npos) {
            std::string_view word = line.substr(at);
            word = word.substr(0, word.find_first_of(" \t"));
            return optionValue(word.substr(c_Option.size()));
        }
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return 0;
}

std::int64_t GpuMemory::cacheBudget(std::uint64_t gpuMemory)
{
    std::uint64_t budget = gpuMemory - gpuMemory / 5;
    return static_cast<std::int64_t>(std::min<std::uint64_t>(budget, c_MaxCacheBudget));
}

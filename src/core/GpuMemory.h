// The memory the kernel's command line gives the graphics processor
// ("gpu_memory=64M"), from which start-up sizes the image caches before the
// first image loads.
#pragma once

#include <cstdint>
#include <string_view>

class GpuMemory {
public:
    // The image caches' ceiling.
    static constexpr std::int64_t c_MaxCacheBudget = 128 * 1024 * 1024;

    // The option's byte count in "/proc/cmdline" (a system path); 0 when the
    // file cannot be read or has no such option.
    static std::uint64_t read();
    // The same of a text of lines: in the first line with "gpu_memory=", the
    // word from there on; digits accumulate, "M" and "K" (either case) shift
    // by 20 and 10 bits, anything else is skipped. A value that would not fit
    // 64 bits stops growing.
    static std::uint64_t parse(std::string_view text);
    // G - G/5, at most c_MaxCacheBudget; 0 for 0 (the caches then size
    // themselves from the available memory).
    static std::int64_t cacheBudget(std::uint64_t gpuMemory);
};

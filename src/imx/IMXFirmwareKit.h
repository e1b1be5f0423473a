// The check of a firmware kit before the platform stages it for the upgrade
// process. A kit is a firmware container: records of a 1-byte tag, a 16-bit
// record id and a value whose form the tag gives, numbers little-endian. It is
// accepted only when it is of a sane size, its records parse to the end of
// the file, the magic record comes first among the meaningful ones, the id
// list (section 0x101, word array 0x101) names one of the firmware ids the
// caller accepts, and the image (section 0x102, blob 0x102) follows the id
// list and lies wholly inside the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IMXFirmwareKit {
public:
    static constexpr int64_t c_minBytes = 3 + 11;
    static constexpr int64_t c_maxBytes = int64_t(512) << 20;

    enum class Verdict { Accepted, Unreadable, BadSize, NotContainer, WrongId, NoImage };

    // Checks the file (a host path) against the accepted firmware ids.
    static Verdict check(const std::string& path, const std::vector<uint16_t>& acceptedIds);
    static const char* text(Verdict verdict);
};

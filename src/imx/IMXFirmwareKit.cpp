/*
 * Walks a firmware container record by record, without loading it whole, and stops at the first
 * thing that rules it out. Each record is a tag byte, a 16-bit id and a payload whose size the tag
 * fixes or a 32-bit length states. Between records check remembers the open section and whether
 * the magic, an accepted id and image data were seen. The magic has to precede the id list and the
 * id list the image, so a kit for another board is refused before its image is passed over. The
 * image bytes themselves are not examined.
 */
#include "imx/IMXFirmwareKit.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace {

constexpr uint8_t c_magic[11] = { 0x07, 0x63, 0x13, 0x33, 0x78, 0x1A, 0x2C, 0xAF, 0xB0, 0x9B, 0xEB };
constexpr uint16_t c_idSection = 0x101;
constexpr uint16_t c_imageSection = 0x102;
// More records than any real container has: a file of tiny records is junk.
constexpr int c_maxRecords = 100000;

// Keeps count of the bytes left, starting from the file size, so that no length read from the file
// can lead beyond its end. A request that does not fit fails without moving the stream.
class Reader {
public:
    Reader(std::ifstream& in, int64_t size)
        : m_in(in)
        , m_left(size)
    {
    }
    bool bytes(void* out, int64_t n)
    {
        if (n < 0 || n > m_left)
            return false;
        m_in.read(static_cast<char*>(out), n);
        m_left -= n;
        return static_cast<bool>(m_in);
    }
    bool skip(int64_t n)
    {
        // Seeking past the end of a file need not fail by itself, so the count has to catch it.
        if (n < 0 || n > m_left)
            return false;
        m_in.seekg(n, std::ios::cur);
        m_left -= n;
        return static_cast<bool>(m_in);
    }
    bool u16(uint16_t& v)
    {
        uint8_t b[2];
        if (!bytes(b, 2))
            return false;
        // Low byte first: the bytes 02 01 give 0x0102.
        v = static_cast<uint16_t>(b[0] | b[1] << 8);
        return true;
    }
    bool u32(uint32_t& v)
    {
        uint8_t b[4];
        if (!bytes(b, 4))
            return false;
        v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    int64_t left() const { return m_left; }

private:
    std::ifstream& m_in;
    int64_t m_left;
};

} // namespace

IMXFirmwareKit::Verdict IMXFirmwareKit::check(const std::string& path, const std::vector<uint16_t>& acceptedIds)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return Verdict::Unreadable;
    if (info.st_size < c_minBytes || info.st_size > c_maxBytes)
        return Verdict::BadSize;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Verdict::Unreadable;

    Reader r(in, info.st_size);
    bool magic = false;
    bool idMatched = false;
    bool image = false;
    uint16_t section = 0;
    for (int records = 0; r.left() > 0; ++records) {
        if (records > c_maxRecords)
            return Verdict::NotContainer;
        uint8_t tag = 0;
        uint16_t id = 0;
        if (!r.bytes(&tag, 1) || !r.u16(id))
            return Verdict::NotContainer;
        uint16_t word = 0;
        uint32_t length = 0;
        switch (tag) {
        case 0:
            break;
        case 1:
            // Sections do not nest: a start inside an open section is refused.
            if (!r.u16(word) || section != 0)
                return Verdict::NotContainer;
            section = word;
            break;
        case 2:
            // The end has to repeat the word that opened the section.
            if (!r.u16(word) || word != section)
                return Verdict::NotContainer;
            section = 0;
            break;
        case 3:
            if (!r.skip(1))
                return Verdict::NotContainer;
            break;
        case 4:
        case 0xFF:
            if (!r.skip(2))
                return Verdict::NotContainer;
            break;
        case 5:
        case 6:
            if (!r.skip(4))
                return Verdict::NotContainer;
            break;
        case 7:
            if (!r.skip(8))
                return Verdict::NotContainer;
            break;
        case 0xFE: {
            uint8_t value[sizeof c_magic];
            if (!r.bytes(value, sizeof value) || std::memcmp(value, c_magic, sizeof value) != 0)
                return Verdict::NotContainer;
            magic = true;
            break;
        }
        case 8:
            // Tested before the id verdict, so a cut-off image reports a broken container rather
            // than a wrong board.
            if (!r.u32(length) || length > r.left())
                return Verdict::NotContainer;
            if (section == c_imageSection && id == c_imageSection) {
                if (!idMatched)
                    return Verdict::WrongId;
                // An empty image is not an error yet; it leads to NoImage once the rest has been
                // read.
                image = length > 0;
            }
            if (!r.skip(length))
                return Verdict::NotContainer;
            break;
        case 9:
            // The length counts bytes and the elements are 16-bit words: 6 means three ids, an odd
            // length is malformed.
            if (!r.u32(length) || length > r.left() || length % 2 != 0)
                return Verdict::NotContainer;
            if (section == c_idSection && id == c_idSection) {
                if (!magic)
                    return Verdict::NotContainer;
                for (uint32_t i = 0; i < length / 2; ++i) {
                    if (!r.u16(word))
                        return Verdict::NotContainer;
                    // One accepted id is enough, but the loop reads on after a match so that the
                    // reader ends at the next record.
                    if (std::find(acceptedIds.begin(), acceptedIds.end(), word) != acceptedIds.end())
                        idMatched = true;
                }
                if (!idMatched)
                    return Verdict::WrongId;
            } else if (!r.skip(length)) {
                return Verdict::NotContainer;
            }
            break;
        case 10:
        case 11:
        case 12:
        case 13:
            // The 32-bit length widens to a positive 64-bit count, so skip refuses an oversized
            // one by comparing it with what is left.
            if (!r.u32(length) || !r.skip(length))
                return Verdict::NotContainer;
            break;
        default:
            // Including arrays of strings (14), which no kit may hold.
            return Verdict::NotContainer;
        }
    }
    // A section still open at the end of the file marks a truncated container.
    if (!magic || section != 0)
        return Verdict::NotContainer;
    if (!idMatched)
        return Verdict::WrongId;
    return image ? Verdict::Accepted : Verdict::NoImage;
}

const char* IMXFirmwareKit::text(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Accepted:
        return "accepted";
    case Verdict::Unreadable:
        return "not a readable regular file";
    case Verdict::BadSize:
        return "size out of range";
    case Verdict::NotContainer:
        return "not a firmware container";
    case Verdict::WrongId:
        return "made for another board";
    case Verdict::NoImage:
        return "holds no firmware image";
    }
    return "?";
}

#include "vorp/VorpFileTransferCodec.h"

#include "vorp/VorpFileTransferCodes.h"

#include <algorithm>
#include <cstring>

namespace {

// Flags (2), destination system, device, port, source system, device, port,
// then the message id, the port count... up to the command at 17.
constexpr size_t c_dstOffset = 2;
constexpr size_t c_srcOffset = 8;
constexpr size_t c_fileTypeOffset = 19;
constexpr size_t c_dataOffset = 23;

uint16_t get16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, uint16_t(v >> 16));
    put16(out, uint16_t(v));
}

// A text with its NUL, unless it would bring the data to the limit.
void putText(std::vector<uint8_t>& out, const std::string& text)
{
    if (out.size() + text.size() + 1 >= VorpFt::c_maxData)
        return;
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

} // namespace

std::optional<VorpFileTransferRequest> VorpFileTransferCodec::parse(std::span<const uint8_t> message)
{
    if (message.size() < c_dataOffset)
        return std::nullopt;
    const uint8_t* m = message.data();
    VorpFileTransferRequest r;
    r.dstSystem = get16(m + c_dstOffset);
    r.dstDevice = get16(m + c_dstOffset + 2);
    r.dstPort = get16(m + c_dstOffset + 4);
    r.srcSystem = get16(m + c_srcOffset);
    r.srcDevice = get16(m + c_srcOffset + 2);
    r.srcPort = get16(m + c_srcOffset + 4);
    r.fileType = get16(m + c_fileTypeOffset);
    r.function = get16(m + c_fileTypeOffset + 2);
    r.data = message.subspan(c_dataOffset);
    return r;
}

std::vector<uint8_t> VorpFileTransferCodec::generic(
    uint16_t fileType, uint16_t function, std::span<const uint16_t> params)
{
    std::vector<uint8_t> out = bare(fileType, function);
    for (uint16_t p : params.first(std::min<size_t>(params.size(), 6)))
        put16(out, p);
    return out;
}

std::vector<uint8_t> VorpFileTransferCodec::bare(uint16_t fileType, uint16_t function)
{
    std::vector<uint8_t> out;
    put16(out, fileType);
    put16(out, function);
    return out;
}

std::vector<uint8_t> VorpFileTransferCodec::nak(uint16_t fileType, uint16_t code)
{
    std::vector<uint8_t> out = bare(fileType, VorpFt::NAK);
    put16(out, code);
    return out;
}

std::vector<uint8_t> VorpFileTransferCodec::data(uint16_t fileType, std::span<const uint8_t> block)
{
    std::vector<uint8_t> out = bare(fileType, VorpFt::Data);
    put16(out, uint16_t(block.size()));
    if (6 + block.size() < VorpFt::c_maxData)
        out.insert(out.end(), block.begin(), block.end());
    return out;
}

std::vector<uint8_t> VorpFileTransferCodec::dirHeader(
    uint32_t zero, uint32_t blockSize, uint32_t totalBlocks, uint32_t availableBlocks, const std::string& path)
{
    std::vector<uint8_t> out = bare(VorpFt::Directory, VorpFt::Dir_Header);
    put32(out, zero);
    put32(out, blockSize);
    put32(out, totalBlocks);
    put32(out, availableBlocks);
    putText(out, path);
    return out;
}

std::vector<uint8_t> VorpFileTransferCodec::dirEntry(const Entry& e)
{
    std::vector<uint8_t> out = bare(VorpFt::Directory, VorpFt::Dir_Entry);
    put32(out, e.kind);
    put16(out, e.total);
    put16(out, e.number);
    put32(out, e.size);
    out.push_back(e.month);
    out.push_back(e.day);
    put16(out, e.year);
    out.push_back(e.hour);
    out.push_back(e.minute);
    out.push_back(e.second);
    putText(out, e.name);
    return out;
}

std::optional<uint16_t> VorpFileTransferCodec::u16(std::span<const uint8_t> data, size_t at)
{
    if (at + 2 > data.size())
        return std::nullopt;
    return get16(data.data() + at);
}

std::optional<uint32_t> VorpFileTransferCodec::u32(std::span<const uint8_t> data, size_t at)
{
    if (at + 4 > data.size())
        return std::nullopt;
    return uint32_t(get16(data.data() + at)) << 16 | get16(data.data() + at + 2);
}

std::optional<std::string> VorpFileTransferCodec::text(std::span<const uint8_t> data, size_t at)
{
    if (at >= data.size())
        return std::nullopt;
    const uint8_t* begin = data.data() + at;
    const void* nul = std::memchr(begin, 0, data.size() - at);
    if (!nul)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(begin), static_cast<const uint8_t*>(nul) - begin);
}

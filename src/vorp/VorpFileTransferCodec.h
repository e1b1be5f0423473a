// The data part of file-transfer messages as bytes: what the panel sends is
// laid out here, what it receives is read here, so that tables of wire
// messages and fuzzers drive both without a link. Every field is big-endian.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct VorpFileTransferRequest {
    uint16_t srcSystem = 0, srcDevice = 0, srcPort = 0;
    uint16_t dstSystem = 0, dstDevice = 0, dstPort = 0;
    uint16_t fileType = 0;
    uint16_t function = 0;
    std::span<const uint8_t> data; // function data, inside the message
};

class VorpFileTransferCodec {
public:
    // A message from its flags on; none when it is too short to hold the
    // header, the command, the file type and the function.
    static std::optional<VorpFileTransferRequest> parse(std::span<const uint8_t> message);

    static std::vector<uint8_t> generic(uint16_t fileType, uint16_t function, std::span<const uint16_t> params);
    static std::vector<uint8_t> bare(uint16_t fileType, uint16_t function);
    static std::vector<uint8_t> nak(uint16_t fileType, uint16_t code);
    // A block too big for one message is sent without its bytes.
    static std::vector<uint8_t> data(uint16_t fileType, std::span<const uint8_t> block);
    static std::vector<uint8_t> dirHeader(
        uint32_t zero, uint32_t blockSize, uint32_t totalBlocks, uint32_t availableBlocks, const std::string& path);
    struct Entry {
        uint32_t kind = 0; // 1 directory, 0 anything else
        uint16_t total = 0, number = 0;
        uint32_t size = 0;
        uint8_t month = 1, day = 1;
        uint16_t year = 1970;
        uint8_t hour = 0, minute = 0, second = 0;
        std::string name;
    };
    static std::vector<uint8_t> dirEntry(const Entry& entry);

    // Readers of function data: none when the data is too short. A text
    // must end with its NUL inside the data.
    static std::optional<uint16_t> u16(std::span<const uint8_t> data, size_t at);
    static std::optional<uint32_t> u32(std::span<const uint8_t> data, size_t at);
    static std::optional<std::string> text(std::span<const uint8_t> data, size_t at);
};

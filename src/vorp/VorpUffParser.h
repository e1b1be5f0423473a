// The firmware container (UFF) read as it streams in, block by block.
//
// A container is a run of records: tag (1), record id (2, little-endian) and
// a value whose form the tag decides. The parser keeps only the current
// record's head (and, for the id array and strings, their value, bounded by
// the head buffer); the image bytes go straight to the sink. The container
// is complete when it saw, in this order, the magic number, a firmware-id
// array (section 0x101) that holds the expected id, and the image (blob
// 0x102 in section 0x102).
//
// A tag the parser cannot read (array of strings, unknown) leaves it unable
// to find the next record: the rest of the container is consumed without
// effect and the container stays incomplete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

class VorpUffParser {
public:
    enum Completion { Nothing = 0, MagicSeen = 1, IdMatched = 2, ImageStarted = 3 };

    // Image bytes; false when they could not be kept (write error).
    using Sink = std::function<bool(std::span<const uint8_t>)>;
    // The firmware ids of the container: 0 when one fits, else a refusal code.
    using IdCheck = std::function<int(std::span<const uint16_t>)>;
    // The firmware name: false refuses it.
    using NameCheck = std::function<bool(const std::string&)>;

    VorpUffParser(Sink sink, IdCheck idCheck, NameCheck nameCheck = {});

    void reset();
    // 0, 6 when the sink failed, or the refusal code of a check (9, 11).
    int write(std::span<const uint8_t> block);

    int completion() const { return m_completion; }
    void raiseCompletion(int from, int to)
    {
        if (m_completion == from)
            m_completion = to;
    }
    const std::string& firmwareIdText() const { return m_idText; }

    static constexpr size_t c_headSize = 512;

private:
    enum Mode { Collect = 0, Skip = 1, Image = 2, Dead = 3 };

    int parseHead();
    void nextRecord();
    void skip(uint32_t count);
    void collect(uint32_t more);
    uint16_t word(size_t at) const;
    uint32_t dword(size_t at) const;

    Sink m_sink;
    IdCheck m_idCheck;
    NameCheck m_nameCheck;
    int m_mode = Collect;
    uint32_t m_count = 3;
    uint16_t m_openSection = 0;
    uint32_t m_valueLength = 0;
    uint8_t m_head[c_headSize] = {};
    size_t m_fill = 0;
    size_t m_collected = 0; // head bytes asked for so far, kept or not
    int m_completion = Nothing;
    std::string m_idText;
    std::string m_name;
};

// A border style of the drawing-resource file: a named pair of borders, one
// for a button's off state and one for its on state, and the legacy P6 border
// numbers that select it.
#pragma once

#include "base/GfString.h"
#include "xml/XmlAttributes.h"

#include <array>
#include <cstdint>

class BorderStyle {
public:
    // Element ids of a border-style record.
    enum : int { NameId = 2, OnId, OffId, P6EquivId };
    static constexpr std::size_t c_maxP6 = 10;

    BorderStyle() = default;
    virtual ~BorderStyle();
    BorderStyle(const BorderStyle&) = delete;
    BorderStyle& operator=(const BorderStyle&) = delete;

    // One child element of a border-style element; other ids are ignored.
    // Returns true.
    bool setParameter(int id, const char* text, const XmlAttributes* attributes);
    // Appends number while fewer than ten are held; later ones are dropped.
    void addP6Equiv(std::uint32_t number);
    bool hasP6Equiv(std::uint32_t number) const;
    std::uint32_t p6Count() const { return m_p6Count; }

    GfString m_name;
    GfString m_off;
    GfString m_on;

private:
    std::uint32_t m_p6Count = 0;
    std::array<std::uint32_t, c_maxP6> m_p6 {};
};

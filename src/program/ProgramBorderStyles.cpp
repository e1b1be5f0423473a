#include "program/ProgramBorderStyles.h"

#include "graphics/GfImageCacheManager.h"
#include "resources/BorderEntry.h"
#include "resources/BorderManager.h"
#include "resources/BorderStyle.h"

#include <array>
#include <cstdint>

namespace {

// A border the cache holds already would only wake the pre-cache thread to
// find it there: a large project names the same few borders on every button.
void queueUncached(BorderManager& manager, const GfString& name)
{
    if (!GfImageCacheManager::getInstance()->getBorderData(name))
        manager.addPreCache(name);
}

BorderStyleSource::Insets fillInsets(const BorderEntry& entry)
{
    return { static_cast<int>(entry.m_fillLeft), static_cast<int>(entry.m_fillTop), static_cast<int>(entry.m_fillRight),
        static_cast<int>(entry.m_fillBottom) };
}

BorderStyleSource::Insets textInsets(const BorderEntry& entry)
{
    return { static_cast<int>(entry.m_textLeft), static_cast<int>(entry.m_textTop), static_cast<int>(entry.m_textRight),
        static_cast<int>(entry.m_textBottom) };
}

// A style's insets are those of its off border, the one a button shows at
// rest; a style whose off border is not registered has none.
void fillStyle(const BorderStyle& style, const BorderEntry* off, BorderStyleSource::Style& out)
{
    out.name = style.m_name;
    out.onName = style.m_on;
    out.offName = style.m_off;
    out.frame = off ? fillInsets(*off) : BorderStyleSource::Insets();
    out.text = off ? textInsets(*off) : BorderStyleSource::Insets();
}

// One answer of resolve, valid while its manager keeps its generation.
struct Remembered {
    const BorderManager* manager = nullptr;
    std::uint64_t generation = 0;
    GfString name;
};

constexpr std::size_t c_remembered = 8;

} // namespace

bool ProgramBorderStyles::resolve(const GfString& name, Resolved& out) const
{
    if (name.empty())
        return false;
    struct Slot {
        Remembered key;
        Resolved found;
    };
    thread_local std::array<Slot, c_remembered> slots;
    thread_local std::size_t next = 0;
    const std::uint64_t generation = m_manager.generation();
    for (const Slot& slot : slots) {
        if (slot.key.manager == &m_manager && slot.key.generation == generation && slot.key.name == name) {
            out = slot.found;
            return true;
        }
    }
    // A border command leaves a border's own name in the state; it stands
    // for itself, on and off. Asked first so that no miss is logged for it.
    Resolved found;
    found.border = m_manager.getBorder(name);
    if (!found.border) {
        found.style = m_manager.getBorderStyle(name);
        if (!found.style)
            return false;
        found.off = m_manager.getBorder(found.style->m_off);
    }
    Slot& slot = slots[next];
    next = (next + 1) % c_remembered;
    slot.key = { &m_manager, generation, name };
    slot.found = found;
    out = found;
    return true;
}

bool ProgramBorderStyles::getBorderStyle(const GfString& name, Style& out)
{
    Resolved found;
    if (!resolve(name, found))
        return false;
    if (found.border) {
        out.name = name;
        out.onName = name;
        out.offName = name;
        out.frame = fillInsets(*found.border);
        out.text = textInsets(*found.border);
    } else {
        fillStyle(*found.style, found.off, out);
    }
    return true;
}

bool ProgramBorderStyles::getP6Equiv(uint32_t number, Style& out)
{
    const BorderStyle* style = m_manager.getP6Equiv(number);
    if (!style)
        return false;
    fillStyle(*style, m_manager.getBorder(style->m_off), out);
    return true;
}

GfString ProgramBorderStyles::getScaledBorder(GfFixed scale, const GfString& name)
{
    return m_manager.getScaledBorder(scale, name);
}

void ProgramBorderStyles::addPreCache(const GfString& name)
{
    Resolved found;
    if (!resolve(name, found))
        return;
    // The pre-cache thread builds borders; a style queues the two it draws.
    if (found.border) {
        queueUncached(m_manager, name);
        return;
    }
    queueUncached(m_manager, found.style->m_off);
    if (found.style->m_on != found.style->m_off)
        queueUncached(m_manager, found.style->m_on);
}

GfString ProgramBorderStyles::getStateBorder(const GfString& name, bool on)
{
    Resolved found;
    if (!resolve(name, found) || found.border)
        return name;
    return on ? found.style->m_on : found.style->m_off;
}

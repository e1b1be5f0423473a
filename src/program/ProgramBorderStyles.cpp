#include "program/ProgramBorderStyles.h"

#include "graphics/GfImageCacheManager.h"
#include "resources/BorderEntry.h"
#include "resources/BorderManager.h"
#include "resources/BorderStyle.h"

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
void fillStyle(const BorderManager& manager, const BorderStyle& style, BorderStyleSource::Style& out)
{
    out.name = style.m_name;
    out.onName = style.m_on;
    out.offName = style.m_off;
    out.frame = {};
    out.text = {};
    if (const BorderEntry* off = manager.getBorder(style.m_off)) {
        out.frame = fillInsets(*off);
        out.text = textInsets(*off);
    }
}

} // namespace

bool ProgramBorderStyles::getBorderStyle(const GfString& name, Style& out)
{
    if (name.empty())
        return false;
    // A border command leaves a border's own name in the state; it stands
    // for itself, on and off. Asked first so that no miss is logged for it.
    if (const BorderEntry* entry = m_manager.getBorder(name)) {
        out.name = name;
        out.onName = name;
        out.offName = name;
        out.frame = fillInsets(*entry);
        out.text = textInsets(*entry);
        return true;
    }
    const BorderStyle* style = m_manager.getBorderStyle(name);
    if (!style)
        return false;
    fillStyle(m_manager, *style, out);
    return true;
}

bool ProgramBorderStyles::getP6Equiv(uint32_t number, Style& out)
{
    const BorderStyle* style = m_manager.getP6Equiv(number);
    if (!style)
        return false;
    fillStyle(m_manager, *style, out);
    return true;
}

GfString ProgramBorderStyles::getScaledBorder(GfFixed scale, const GfString& name)
{
    return m_manager.getScaledBorder(scale, name);
}

void ProgramBorderStyles::addPreCache(const GfString& name)
{
    if (name.empty())
        return;
    // The pre-cache thread builds borders; a style queues the two it draws.
    if (m_manager.getBorder(name)) {
        queueUncached(m_manager, name);
        return;
    }
    if (const BorderStyle* style = m_manager.getBorderStyle(name)) {
        queueUncached(m_manager, style->m_off);
        if (style->m_on != style->m_off)
            queueUncached(m_manager, style->m_on);
    }
}

GfString ProgramBorderStyles::getStateBorder(const GfString& name, bool on)
{
    if (name.empty() || m_manager.getBorder(name))
        return name;
    const BorderStyle* style = m_manager.getBorderStyle(name);
    if (!style)
        return name;
    return on ? style->m_on : style->m_off;
}

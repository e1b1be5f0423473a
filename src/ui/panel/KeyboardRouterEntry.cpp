/*
 * Holds one typed line and its cursor from open to close, and turns each key into a Step that
 * tells the router what came of it. The four public calls here each take the mutex, and key
 * returns copies of the popup, field and text, so the router can redraw or run callbacks with the
 * lock released. The cursor stays between 0 and the text's length, which the inserts and erases
 * rely on.
 */
#include "ui/panel/KeyboardRouterEntry.h"

void KeyboardRouterEntry::open(const GfString& popup, const GfString& field, const GfWideString& initial, bool secret)
{
    std::lock_guard lock(m_mutex);
    m_open = true;
    m_secret = secret;
    m_popup = popup;
    m_field = field;
    m_text = initial;
    m_cursor = m_text.size();
}

void KeyboardRouterEntry::close()
{
    std::lock_guard lock(m_mutex);
    m_open = false;
    m_text.clear();
    m_cursor = 0;
}

bool KeyboardRouterEntry::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

GfWideString KeyboardRouterEntry::shownLocked() const
{
    // The caller already holds m_mutex; locking it again here would deadlock.
    return m_secret ? masked(m_text.size()) : m_text;
}

KeyboardRouterEntry::Step KeyboardRouterEntry::key(uint32_t channel, bool press, const GfString& text)
{
    std::lock_guard lock(m_mutex);
    Step step;
    if (!m_open)
        return step;
    // Pressing an ending key leaves the line open and the outcome Ignored; the release sets the
    // outcome and closes the line.
    const auto ends = [&](Outcome outcome) {
        if (!press) {
            step.outcome = outcome;
            m_open = false;
        }
    };
    const std::size_t before = m_text.size();
    switch (channel) {
    case 201:
        if (press) {
            // 8-bit key texts: each byte is one character.
            GfWideString wide;
            for (unsigned char c : text)
                wide.push_back(static_cast<wchar_t>(c));
            m_text.insert(m_cursor, wide);
            m_cursor += wide.size();
        }
        break;
    case 202:
        if (press)
            m_text.insert(m_cursor++, 1, L' ');
        break;
    case 203:
    case 212:
        ends(Outcome::Finished);
        break;
    case 211:
        ends(Outcome::Abandoned);
        break;
    case 206:
        if (press && m_cursor > 0)
            --m_cursor;
        break;
    case 207:
        if (press && m_cursor < m_text.size())
            ++m_cursor;
        break;
    case 208:
        if (press && m_cursor > 0)
            m_text.erase(--m_cursor, 1);
        break;
    case 209:
        if (press && m_cursor < m_text.size())
            m_text.erase(m_cursor, 1);
        break;
    case 210:
        if (press) {
            m_text.clear();
            m_cursor = 0;
        }
        break;
    case 215:
        if (press)
            m_cursor = 0;
        break;
    case 216:
        if (press)
            m_cursor = m_text.size();
        break;
    default:
        break;
    }
    // An edit shows as a change of length, so cursor moves, or a backspace at position 0, stay
    // Ignored and cause no redraw.
    if (step.outcome == Outcome::Ignored && m_text.size() != before)
        step.outcome = Outcome::Edited;
    step.popup = m_popup;
    step.field = m_field;
    step.shown = shownLocked();
    step.text = m_text;
    // Wiped only after step.text has its copy, which finalText hands on.
    if (!m_open) {
        m_text.clear();
        m_cursor = 0;
    }
    return step;
}

/*
 * Edits a string at a cursor and draws it, scrolled, into a private image. Column and line are the
 * leading form of the cursor: updateCursor clamps them, derives m_index from them and adjusts the
 * scroll offsets. With a password character set, the editing methods change m_display alongside
 * m_text, position for position, so that one index serves both. render only reads this state, and
 * returns an image without pixels undrawn.
 */
#include "ui/views/GfEditRect.h"

#include "graphics/GfImage.h"
#include "graphics/GfImageFactory.h"
#include "graphics/GfOffscreenPainter.h"
#include "graphics/GfOffscreenPainterFactory.h"
#include "resources/FontList.h"
#include "ui/widgets/Model.h"
#include "ui/widgets/State.h"

#include <algorithm>

namespace {

constexpr wchar_t c_newline = L'\n';

} // namespace

// Members are built in declaration order, so m_image exists when m_painter is created on it.
GfEditRect::GfEditRect(Model* model)
    : m_model(model)
    , m_image(GfImage::getFactory()->create())
    , m_painter(GfOffscreenPainter::getFactory()->create(m_image.get()))
{
}

GfEditRect::~GfEditRect()
{
    // The painter points at the image.
    m_painter.reset();
    m_image.reset();
}

void GfEditRect::applyFont()
{
    const State* first = m_model != nullptr ? m_model->getState(0) : nullptr;
    FontList* fonts = FontList::getInstance();
    m_painter->m_font = first != nullptr && fonts != nullptr ? fonts->getFont(first->getFont()) : nullptr;
    m_painter->m_textEffect = first != nullptr ? first->getTextEffect() : 0;
}

void GfEditRect::setRect(const GfRect& rect)
{
    // Edges are inclusive: a field from 10 to 109 becomes 0 to 99, which is 100 pixels wide.
    m_localRect = GfRect { 0, 0, rect.right - rect.left, rect.bottom - rect.top };
    const int width = std::max(rect.width(), 0);
    const int height = std::max(rect.height(), 0);
    m_image->resize(width, height);
    if (!m_image->hasPixels() && width > 0 && height > 0) {
        // An image whose memory the platform refuses at that size (a blitter
        // surface below its minimum) is made afresh, which falls back to
        // software: a small field would otherwise draw no text at all.
        m_image.reset(GfImage::getFactory()->create(width, height, 32, false, GfString(), 0, 0, 0, 0));
    }
    // The image may just have been replaced, so the painter is pointed at the current one before
    // it measures or draws.
    m_painter->setTarget(m_image.get());
    applyFont();
    // Needs the font set by applyFont. The steps are capped at the rectangle's size because a
    // larger caret cell could never fit inside it.
    m_stepX = std::min(m_painter->getTextWidth(GfWideString(L"_")), m_localRect.width());
    m_stepY = std::min(m_painter->getLineHeight(), m_localRect.height());
    updateCursor();
}

void GfEditRect::setPasswordChar(uint32_t c)
{
    m_passwordChar = c;
    // setText clears m_text before reading its argument, so it must be given a copy; passing
    // m_text itself would lose the text.
    setText(GfWideString(m_text));
}

int GfEditRect::lineCount() const
{
    return static_cast<int>(std::count(m_text.begin(), m_text.end(), c_newline)) + 1;
}

int GfEditRect::lineLength(int line) const
{
    std::size_t start = 0;
    for (int n = 0; n < line; ++n) {
        const std::size_t at = m_text.find(c_newline, start);
        if (at == GfWideString::npos)
            return 0;
        start = at + 1;
    }
    const std::size_t end = m_text.find(c_newline, start);
    return static_cast<int>((end == GfWideString::npos ? m_text.size() : end) - start);
}

void GfEditRect::updateCursor()
{
    const int lines = lineCount();
    m_column = std::max(m_column, 0);
    // The line is settled before the column, whose limit depends on it. On the line below the last
    // the length is 0, which forces the column to 0.
    m_line = std::clamp(m_line, 0, lines);
    m_column = std::min(m_column, lineLength(m_line));

    std::size_t index = 0;
    for (int n = 0; n < m_line; ++n)
        index += static_cast<std::size_t>(lineLength(n)) + 1;
    index += static_cast<std::size_t>(m_column);
    m_index = static_cast<uint32_t>(std::min(index, m_text.size()));

    const GfPoint caret = m_painter->getCursorPosition(m_localRect, shown(), false, m_column, m_line);
    const int width = m_localRect.width();
    const int height = m_localRect.height();
    // Steps of 0 (no font, an empty rectangle) cannot scroll.
    if (m_stepX > 0) {
        while (caret.x < m_scrollX)
            m_scrollX -= m_stepX;
        // Scrolls until the whole caret cell fits: with width 100, step 8 and no scroll, a caret
        // at 95 ends at 103, so the offset becomes 8.
        while (caret.x + m_stepX > m_scrollX + width)
            m_scrollX += m_stepX;
    }
    if (m_stepY > 0) {
        while (caret.y < m_scrollY)
            m_scrollY -= m_stepY;
        while (caret.y + m_stepY > m_scrollY + height)
            m_scrollY += m_stepY;
    }
}

void GfEditRect::setText(const GfWideString& text)
{
    m_text.clear();
    m_display.clear();
    for (wchar_t c : text) {
        // Passwords stay on one line here, and the skipped newline must not reach m_display
        // either, or the two strings would differ in length.
        if (c == c_newline && m_passwordChar != 0)
            continue;
        m_text.push_back(c);
        if (m_passwordChar != 0)
            m_display.push_back(static_cast<wchar_t>(m_passwordChar));
    }
    m_scrollX = 0;
    m_scrollY = 0;
    m_line = lineCount() - 1;
    m_column = lineLength(m_line);
    updateCursor();
}

void GfEditRect::insert(const GfWideString& text)
{
    m_index = std::min<uint32_t>(m_index, static_cast<uint32_t>(m_text.size()));
    if (m_line == lineCount()) {
        m_text.insert(m_index, 1, c_newline);
        if (m_passwordChar != 0)
            m_display.insert(std::min<std::size_t>(m_index, m_display.size()), 1, c_newline);
        ++m_index;
    }
    // Column, line and index advance together, so each character lands after the one before it
    // without recomputing the index.
    for (wchar_t c : text) {
        if (c == c_newline) {
            if (m_passwordChar != 0)
                continue;
            m_column = 0;
            ++m_line;
        } else {
            ++m_column;
        }
        m_text.insert(m_index, 1, c);
        if (m_passwordChar != 0)
            m_display.insert(std::min<std::size_t>(m_index, m_display.size()), 1, static_cast<wchar_t>(m_passwordChar));
        ++m_index;
    }
    updateCursor();
}

bool GfEditRect::overwrite(const GfWideString& text)
{
    if (text.empty() || m_index >= m_text.size())
        return false;
    m_text[m_index] = text[0];
    if (m_passwordChar != 0 && m_index < m_display.size())
        m_display[m_index] = static_cast<wchar_t>(m_passwordChar);
    ++m_column;
    ++m_index;
    return true;
}

void GfEditRect::deleteChar()
{
    // Deleting a newline joins the next line to this one; at the end of the text nothing is
    // removed.
    if (m_index < m_text.size()) {
        m_text.erase(m_index, 1);
        if (m_index < m_display.size())
            m_display.erase(m_index, 1);
    }
    updateCursor();
}

void GfEditRect::backspace()
{
    if (m_column > 0) {
        if (m_index > 0) {
            --m_index;
            --m_column;
            m_text.erase(m_index, 1);
            if (m_index < m_display.size())
                m_display.erase(m_index, 1);
        }
        updateCursor();
        return;
    }
    if (m_line == 0) {
        updateCursor();
        return;
    }
    // At column 0 the cursor first moves to the end of the line above, where updateCursor puts
    // m_index on the newline that separated the lines.
    --m_line;
    m_column = lineLength(m_line);
    updateCursor();
    // Erasing that newline joins the lines. Coming from the line below the last there is no
    // newline, the index equals the text's size, and only the cursor moves.
    if (m_index < m_text.size()) {
        m_text.erase(m_index, 1);
        if (m_index < m_display.size())
            m_display.erase(m_index, 1);
    }
    updateCursor();
}

void GfEditRect::moveCursor(int columns, int lines)
{
    m_column += columns;
    m_line += lines;
    updateCursor();
}

void GfEditRect::setCursor(int column, int line)
{
    m_column = column;
    m_line = line;
    updateCursor();
}

void GfEditRect::cursorHome()
{
    // A first call goes to the start of the line; a call already at column 0 goes to the start of
    // the text.
    if (m_column == 0)
        m_line = 0;
    m_column = 0;
    updateCursor();
}

void GfEditRect::cursorEnd()
{
    m_column = lineLength(m_line);
    updateCursor();
}

GfImage* GfEditRect::render(bool showCaret)
{
    if (!m_image->hasPixels())
        return m_image.get();
    applyFont();
    if (const State* current = m_model != nullptr ? m_model->getCurrentState() : nullptr) {
        m_painter->setTextColor(current->getTextColor(), 255);
        m_painter->setEffectColor(current->getEffectColor(), 255);
    }
    m_painter->m_caretVisible = showCaret ? 1 : 0;
    m_painter->m_caretColumn = m_column;
    m_painter->m_caretLine = m_line;
    m_painter->fill(0);
    // Negated because scrolling right or down moves the text left or up within the image.
    const GfPoint offset { -m_scrollX, -m_scrollY };
    m_painter->layout(m_localRect, 0, GfPoint { 0, 0 }, false, shown(), &offset);
    m_image->setAlphaState(GfImage::c_alphaPending);
    return m_image.get();
}

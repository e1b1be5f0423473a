// The text of a text field while it is edited: a wide text cut into lines at
// newlines only (never wrapped), a cursor kept as (column, line) and as an
// index into the text, scroll offsets that keep the caret inside the
// rectangle, and the rectangle's own image into which the text and the caret
// are drawn, so that a blinking caret redraws only this image. A password
// field renders a second string of password characters instead of its text.
//
// The cursor's line may equal the number of lines: one line below the last,
// where typing starts a new line.
//
// Font and effect come from the model's first state, the colours from its
// current state. One thread at a time: the text area view calls it under
// the model mutex.
#pragma once

#include "base/GfString.h"
#include "graphics/GfRect.h"

#include <cstdint>
#include <memory>

class GfImage;
class GfOffscreenPainter;
class Model;

class GfEditRect {
public:
    // model: not owned, outlives the rectangle.
    explicit GfEditRect(Model* model);
    virtual ~GfEditRect();
    GfEditRect(const GfEditRect&) = delete;
    GfEditRect& operator=(const GfEditRect&) = delete;

    // Sizes the image and measures the scroll steps in the first state's font.
    void setRect(const GfRect& rect);
    // The cursor goes to the end of the last line.
    void setText(const GfWideString& text);
    void clear() { setText(GfWideString()); }
    void insert(const GfWideString& text);
    // The character at the cursor becomes text's first; false at the end.
    bool overwrite(const GfWideString& text);
    void deleteChar();
    void backspace();
    void moveCursor(int columns, int lines);
    void setCursor(int column, int line);
    void cursorHome();
    void cursorEnd();
    // Draws the text (and the caret) into the image and returns it.
    GfImage* render(bool showCaret);

    void setPasswordChar(uint32_t c);
    uint32_t getPasswordChar() const { return m_passwordChar; }
    const GfWideString& getText() const { return m_text; }
    const GfWideString& getDisplay() const { return m_display; }
    int getColumn() const { return m_column; }
    int getLine() const { return m_line; }
    uint32_t getIndex() const { return m_index; }
    int getScrollX() const { return m_scrollX; }
    int getScrollY() const { return m_scrollY; }
    int getStepX() const { return m_stepX; }
    int getStepY() const { return m_stepY; }
    // Lines of the text: one more than its newlines.
    int lineCount() const;
    // Characters of line n without its newline; 0 past the last.
    int lineLength(int line) const;
    const GfRect& getLocalRect() const { return m_localRect; }
    GfImage* getImage() const { return m_image.get(); }

private:
    void updateCursor();
    // The string drawn: the password characters or the text.
    const GfWideString& shown() const { return m_passwordChar != 0 ? m_display : m_text; }
    void applyFont();

    int m_column = 0;
    int m_line = 0;
    int m_scrollX = 0;
    int m_scrollY = 0;
    int m_stepX = 0;
    int m_stepY = 0;
    uint32_t m_index = 0;
    uint32_t m_passwordChar = 0;
    GfWideString m_text;
    GfWideString m_display;
    GfRect m_localRect { 0, 0, -1, -1 };
    Model* m_model;
    std::unique_ptr<GfImage> m_image;
    std::unique_ptr<GfOffscreenPainter> m_painter;
};

// The keyboard router's own entry line: the text typed on a keyboard or
// keypad popup while no text field of the popup holds the input focus. It
// edits with the text field's key set (201 insert, 202 blank, 206/207 cursor,
// 208 backspace, 209 delete, 210 clear, 215/216 line start and end) and ends
// on the release of 203 or 212 (finished) or 211 (abandoned), as a
// single-line field does. A secret entry (the private popups) is shown as one
// '*' per character.
//
// Keys come from the event thread, openings from the command parser and the
// event thread: one mutex guards the line, and nothing is called under it.
#pragma once

#include "base/GfString.h"

#include <cstdint>
#include <mutex>

class KeyboardRouterEntry {
public:
    enum class Outcome { Ignored, Edited, Finished, Abandoned };

    // What a key did, and the line after it.
    struct Step {
        Outcome outcome = Outcome::Ignored;
        GfString popup;
        GfString field;
        // As the popup shows it.
        GfWideString shown;
        GfWideString text;
    };

    // popup: where the line shows; field: the name of its entry button.
    void open(const GfString& popup, const GfString& field, const GfWideString& initial, bool secret);
    void close();
    bool isOpen() const;
    // The key on the line; a finished or abandoned line is closed.
    Step key(uint32_t channel, bool press, const GfString& text);

    // '*' per character.
    static GfWideString masked(std::size_t length) { return GfWideString(length, L'*'); }

private:
    GfWideString shownLocked() const;

    mutable std::mutex m_mutex;
    bool m_open = false;
    bool m_secret = false;
    GfString m_popup;
    GfString m_field;
    GfWideString m_text;
    std::size_t m_cursor = 0;
};

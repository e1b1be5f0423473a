// The text-input focus: the one page view that forwards channel pushes, key
// codes, colour picks and levels to the element of it that edits text or
// draws. A release goes to the page view that got its push, even when the
// focus has moved meanwhile (a flip between press and release).
//
// Focus changes come from the event loop, the command parser and the control
// link; the holder and the push target change under the focus's own lock,
// and the page views are called after it is let go (they live as long as
// the project).
#pragma once

#include <cstdint>
#include <mutex>

template <class PageViewT> class InputFocus {
public:
    // child null lets the page view pick its first focusable child. A page
    // view without a focusable child leaves the old holder in place.
    template <class ChildT> void setInputFocus(PageViewT* pageView, ChildT* child)
    {
        PageViewT* old = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (pageView == nullptr) {
                return;
            }
            if (pageView != m_holder) {
                if (!pageView->hasFocusableChild()) {
                    return;
                }
                old = m_holder;
                m_holder = pageView;
            }
        }
        if (old != nullptr) {
            old->releaseFocusView(static_cast<ChildT*>(nullptr));
        }
        pageView->setFocusView(child);
    }

    // Only the holder lets go; with a null child the holder is forgotten.
    template <class ChildT> void releaseInputFocus(PageViewT* pageView, ChildT* child)
    {
        {
            std::lock_guard lock(m_mutex);
            if (pageView == nullptr || pageView != m_holder) {
                return;
            }
            if (child == nullptr) {
                m_holder = nullptr;
            }
        }
        pageView->releaseFocusView(child);
    }

    // extra: what the key carries (the key button's text).
    template <class ExtraT> void sendToFocus(uint32_t channel, uint32_t state, const ExtraT& extra)
    {
        PageViewT* target = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (state != 0) {
                target = m_holder;
                m_pushTarget = m_holder;
            } else {
                target = m_pushTarget;
                m_pushTarget = nullptr;
            }
        }
        if (target != nullptr) {
            target->sendToFocus(channel, state != 0 ? 1 : state, extra);
        }
    }

    template <class KeyT> void sendToFocusKey(KeyT& key, bool press)
    {
        if (PageViewT* holder = getHolder()) {
            holder->sendToFocusKey(key, press);
        }
    }

    template <class CodeT, class ValueT> void sendToFocusColor(CodeT code, ValueT colour)
    {
        if (PageViewT* holder = getHolder()) {
            holder->sendToFocusColor(code, colour);
        }
    }

    template <class CodeT, class ValueT> void sendToFocusLevel(CodeT code, ValueT value)
    {
        if (PageViewT* holder = getHolder()) {
            holder->sendToFocusLevel(code, value);
        }
    }

    PageViewT* getHolder() const
    {
        std::lock_guard lock(m_mutex);
        return m_holder;
    }

private:
    mutable std::mutex m_mutex;
    PageViewT* m_holder = nullptr;
    PageViewT* m_pushTarget = nullptr;
};

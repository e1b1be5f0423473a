// One request to the subpage layout thread: its kind, the viewer it is for
// (null for the ticks) and its data: a copy of the caller's bytes, or for a
// touch a copy of the event as a MouseEvent of its own with the subpage view
// found under the finger, so that the event loop may delete its event at
// once.
#pragma once

#include "event/MouseEvent.h"
#include "kv/KvMsg.h"

#include <cstdint>
#include <optional>

class SubpageView;
class SubpageViewerButton;

class SubpageLayoutMsg : public KvMsg {
public:
    static constexpr uint16_t c_blockSize = 256;
    static constexpr uint32_t c_noKind = 22;

    // The show, hide and toggle block.
    struct ShowBlock {
        uint32_t position;
        uint32_t time;
        char name[248];
    };

    SubpageLayoutMsg();
    SubpageLayoutMsg(SubpageViewerButton* viewer, uint32_t kind);
    SubpageLayoutMsg(SubpageViewerButton* viewer, uint32_t kind, const void* data, uint16_t length);
    SubpageLayoutMsg(SubpageViewerButton* viewer, const MouseEvent& touch, SubpageView* pressed);
    ~SubpageLayoutMsg() override;

    int getType() const override { return static_cast<int>(m_kind); }
    uint32_t kind() const { return m_kind; }
    SubpageViewerButton* viewer() const { return m_viewer; }
    const std::optional<MouseEvent>& touch() const { return m_touch; }
    SubpageView* pressed() const { return m_pressed; }
    // The first word of the data (0 when there is none).
    uint32_t word() const;
    uint8_t byte() const;
    ShowBlock showBlock() const;

private:
    uint32_t m_kind;
    SubpageViewerButton* m_viewer;
    std::optional<MouseEvent> m_touch;
    SubpageView* m_pressed = nullptr;
};

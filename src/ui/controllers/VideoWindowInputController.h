// Passes touches on a button that shows a hardware video window into the
// window's source, as five-byte records {state, X, Y} with X and Y scaled to
// 0..32767 across the button; only while the current state passes touches
// through.
#pragma once

#include "ui/controllers/Controller.h"

#include <array>
#include <atomic>
#include <cstdint>

class Button;
class PHALVideoRGB;
struct EventPoint;

class VideoWindowInputController : public Controller {
public:
    static constexpr int c_recordSize = 5;
    using Record = std::array<uint8_t, c_recordSize>;

    explicit VideoWindowInputController(Button* button);

    void press(MouseEvent* event) override;
    void release(MouseEvent* event) override;
    void move(MouseEvent* event) override;
    // Records 1, 0, 1, 0 at one position.
    void doubleClick(MouseEvent* event);
    // Off, touches reach no video source (a view that draws on the window
    // takes them).
    void setEnabled(bool enabled) { m_enabled.store(enabled); }
    bool isEnabled() const { return m_enabled.load(); }

    // The record of a touch at the view-relative point of a button of the
    // size given.
    static Record makeRecord(uint8_t state, const EventPoint& point, int width, int height);

private:
    void send(uint8_t state, MouseEvent* event);

    Button* m_button;
    PHALVideoRGB* m_video;
    std::atomic<bool> m_released { true };
    std::atomic<bool> m_enabled { true };
};

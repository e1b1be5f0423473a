// An annotation button (project type "annotation"): a button the user draws
// on with a finger, every stroke, character and drawing setting mirrored to
// a remote annotation host by its view. The model keeps the host's address
// and port and whether drawing is allowed, takes the annotation messages of
// the panel commands ("^TNB-", "?TNB-", "^BNN-", "^BNT-", "^BNC-", "^BSF-"),
// answers the setting queries to the master, and hears every channel and
// level on port 0 so that an on-page tool palette reaches the view that
// holds the page's input focus.
#pragma once

#include "annotation/AnnotationColorPicker.h"
#include "base/GfString.h"
#include "core/ServiceRef.h"
#include "event/Router.h"
#include "ui/widgets/Button.h"

#include <cstdint>
#include <memory>
#include <utility>

class AnnotationView;
class SetupInterface;
class TimerManager;

class Annotation : public Button, public Router {
public:
    enum AnnotationToken : int { EnableToken = 68, HostToken = 69, PortToken = 70 };
    static constexpr uint32_t c_defaultPort = 1541;
    static constexpr uint16_t c_queryEvent = 1501;

    // setup: the setup pages that name the system keyboards of the views'
    // palettes; the views' timers go to the manager given.
    Annotation(Model* parent, ServiceRef<SetupInterface> setup, TimerManager& timers);
    ~Annotation() override;

    ModelView* createView(ModelView* parentView) override;
    void checkFeedback() override;
    bool setCurrentState(int number) override;
    bool setParameter(
        int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale) override;
    void executeCommand(CommandData& command) override;
    void executeAnnotationCommand(CommandData& command);

    // Router: the palette on port 0.
    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void levelInput(uint16_t port, uint16_t level, const nVariant* value, VORPNotification* source) override;

    AnnotationView* getAnnotationView() const;
    GfString getHost() const { return m_host; }
    uint32_t getPort() const { return m_port; }
    bool allowsAnnotation() const { return m_annotate; }
    // Each view's colour picker; set before the first view is made.
    void setColorPickerMaker(AnnotationColorPicker::Maker maker) { m_pickerMaker = std::move(maker); }
    std::unique_ptr<AnnotationColorPicker> makeColorPicker() const { return m_pickerMaker ? m_pickerMaker() : nullptr; }

private:
    // The palette reaches only a view that draws, on screen, with its link up.
    bool paletteOpen() const;
    void replyQuery(const CommandData& command);

    GfString m_host;
    uint32_t m_port = c_defaultPort;
    bool m_annotate = true;
    ServiceRef<SetupInterface> m_setup;
    TimerManager& m_timers;
    AnnotationColorPicker::Maker m_pickerMaker;
};

// What the views and their controllers need of the panel and the platform:
// the panel implements it and installs it once at start-up (set). Without
// one, every operation takes its default: beeps and the video interface from
// the platform, commands to the command parser, no click reports, no
// password prompt and no services.
#pragma once

#include "base/GfString.h"
#include "ui/panel/PanelServices.h"

#include <cstdint>
#include <functional>

class Button;
class ButtonView;
class KeyboardRouter;
class PHALVideoRGB;

class ViewPanelInterface {
public:
    // The keyboard router's completion: the entered text.
    using PromptDone = std::function<void(const GfString& text)>;

    virtual ~ViewPanelInterface() = default;

    // The installed panel, or a default one; never null.
    static ViewPanelInterface* get();
    // Not owned; null restores the default.
    static void set(ViewPanelInterface* panel);

    // The application's services as the panel was handed them.
    virtual const PanelServices& services() const;
    virtual void playSingleBeep();
    virtual void playDoubleBeep();
    // The platform's video-window interface; may be null.
    virtual PHALVideoRGB* getVideo();
    // Bits 1 left, 2 right, 4 middle: pointer buttons whose clicks the
    // master asked to hear of.
    virtual uint32_t mouseClickReportMask() { return 0; }
    // The blink manager's and the marquee manager's lists of buttons.
    virtual void setBlinking(Button* button, bool on)
    {
        (void)button;
        (void)on;
    }
    virtual void setMarquee(Button* button, bool on)
    {
        (void)button;
        (void)on;
    }
    // A command the panel runs as though port 1 had sent it.
    virtual void runCommand(const GfString& text);
    // The setup pages' private popup that asks for a numeric or any passcode,
    // resolved against the project's popups.
    virtual GfString passwordPopupName(bool numeric);
    // A system popup's name ("__keyboard") as the project may replace it
    // ("_keyboard"); the name itself without a panel.
    virtual GfString resolvedPopupName(const GfString& name) { return name; }
    // Opens the prompt popup; done runs with the entered text when the entry
    // completes.
    virtual void showPasswordPrompt(const GfString& popup, ButtonView* owner, PromptDone done)
    {
        (void)popup;
        (void)owner;
        (void)done;
    }
    // Where text fields hand their finished text and their focus; null: none.
    virtual KeyboardRouter* textEntryRouter() { return nullptr; }
};

// What the element models need of the panel: the panel implements it and
// installs it once at start-up (set), before any project loads. Without one,
// every operation takes its default: the screen size of the repaint engine, a
// marquee speed of 1, nothing shown, no focus changes and no services.
#pragma once

#include "base/GfString.h"
#include "ui/panel/PanelServices.h"

#include <cstdint>
#include <memory>

class Model;
class Subpage;
class SubpageGroup;
class URLInterface;

class ModelPanelInterface {
public:
    virtual ~ModelPanelInterface() = default;

    // The installed panel, or a default one; never null.
    static ModelPanelInterface* get();
    // Not owned; null restores the default.
    static void set(ModelPanelInterface* panel);

    // The application's services as the panel was handed them.
    virtual const PanelServices& services() const;
    // The screen in pixels; resizes must stay inside it.
    virtual int screenWidth();
    virtual int screenHeight();
    // Pixels a marquee text moves per tick ("marqueeSpeed").
    virtual int marqueeSpeed() { return 1; }
    // The page's video windows must be placed again.
    virtual void markVideoWindowsDirty() { }
    // The streamed media of the current page's views start or stop again.
    virtual void updateMediaFills(bool force) { (void)force; }
    // The page or popup view put on screen last (opaque here).
    virtual void* lastOnScreenView() { return nullptr; }
    virtual void switchNavFocusToModel(Model* model, uint32_t direction, bool fromPageSwitch)
    {
        (void)model;
        (void)direction;
        (void)fromPageSwitch;
    }
    // Gives the text-input focus to the element of the page.
    virtual void setInputFocus(Model* page, Model* element)
    {
        (void)page;
        (void)element;
    }
    // Takes it away again, when the element holds it.
    virtual void releaseInputFocus(Model* page, Model* element)
    {
        (void)page;
        (void)element;
    }
    // A channel or level for the view of the page that holds the input focus
    // (the release to the view that got the push).
    virtual void sendToFocus(uint32_t channel, uint32_t state, const GfString& text)
    {
        (void)channel;
        (void)state;
        (void)text;
    }
    virtual void sendToFocusLevel(int code, int value)
    {
        (void)code;
        (void)value;
    }
    // The project's subpage sets and subpages, for the subpage viewers.
    virtual SubpageGroup* subpageGroup(uint32_t id)
    {
        (void)id;
        return nullptr;
    }
    virtual Subpage* subpageById(uint32_t id)
    {
        (void)id;
        return nullptr;
    }
    virtual Subpage* subpageByName(const GfString& name)
    {
        (void)name;
        return nullptr;
    }
    // The project's dynamic-image resource of that name, or null.
    virtual std::shared_ptr<URLInterface> getResource(const GfString& name)
    {
        (void)name;
        return nullptr;
    }
};

// The page layer's end of the page reader: each page or popup the reader
// starts becomes the panel's Page or Popup, which the buttons take as their
// parent; a finished one gets its own tokens and states and its buttons, is
// placed where the reader says (moved by its offset, a popup centred on the
// screen) and is entered in the panel. The sink owns the buttons (a page
// deletes none of its children), so it must go before the panel's pages.
#pragma once

#include "ui/panel/PanelModelBuilder.h"

#include <memory>

class Page;
class PanelPageStore;
class ProjectPanelReceiver;

class PanelPageSink : public PageModelSink {
public:
    // Finished pages go to the store; the receiver says whether the setup
    // pages are being read.
    PanelPageSink(PanelPageStore& store, const ProjectPanelReceiver& receiver);
    ~PanelPageSink() override;
    PanelPageSink(const PanelPageSink&) = delete;
    PanelPageSink& operator=(const PanelPageSink&) = delete;

    // The panel's element of a page kind (null for a kind it has none of),
    // and a finished page's own tokens and states applied to it.
    static std::unique_ptr<Page> makePage(PanelPageKind kind);
    static void fillPage(Page& page, const PanelPageRecord& record);

    Model* beginPage(PanelPageKind kind) override;
    void addPage(const PanelPageRecord& page, std::vector<std::unique_ptr<Model>> buttons,
        std::vector<std::unique_ptr<Model>> extraButtons) override;
    void dropPage() override;

private:
    // Moves a finished page or popup as its record asks.
    void place(Page& page, const PanelPageRecord& record);

    PanelPageStore& m_store;
    const ProjectPanelReceiver& m_receiver;
    PanelPageKind m_kind = PanelPageKind::Page;
    std::unique_ptr<Page> m_page;
    std::vector<std::unique_ptr<Model>> m_buttons;
};

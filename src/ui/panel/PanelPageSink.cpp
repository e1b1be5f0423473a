#include "ui/panel/PanelPageSink.h"

#include "base/Logger.h"
#include "loader/ProjectPanelReceiver.h"
#include "ui/panel/Page.h"
#include "ui/panel/PanelPageStore.h"
#include "ui/panel/Popup.h"
#include "ui/subpages/Subpage.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/State.h"

PanelPageSink::PanelPageSink(PanelPageStore& store, const ProjectPanelReceiver& receiver)
    : m_store(store)
    , m_receiver(receiver)
{
}

// The buttons refer to their pages; they go first.
PanelPageSink::~PanelPageSink()
{
    m_buttons.clear();
}

std::unique_ptr<Page> PanelPageSink::makePage(PanelPageKind kind)
{
    switch (kind) {
    case PanelPageKind::Page:
        return std::make_unique<Page>();
    case PanelPageKind::Popup:
        return std::make_unique<Popup>();
    case PanelPageKind::Subpage:
        // A subpage is a page that subpage viewers show by its id.
        return std::make_unique<Subpage>();
    default:
        return nullptr;
    }
}

void PanelPageSink::fillPage(Page& page, const PanelPageRecord& record)
{
    XmlAttributes attributes;
    for (const XmlElementRecord& element : record.elements) {
        element.toAttributes(attributes);
        page.setParameter(element.id, element.text.c_str(), &attributes, record.xScale, record.yScale);
    }
    for (const PanelStateRecord& state : record.states)
        page.addState(PanelModelBuilder::buildState(state, page, record.xScale, record.yScale), state.index);
}

Model* PanelPageSink::beginPage(PanelPageKind kind)
{
    m_kind = kind;
    m_page = makePage(kind);
    return m_page.get();
}

void PanelPageSink::addPage(const PanelPageRecord& record, std::vector<std::unique_ptr<Model>> buttons,
    std::vector<std::unique_ptr<Model>> extraButtons)
{
    std::unique_ptr<Page> page = std::move(m_page);
    if (!page) {
        Logger::Instance()->Log(LogCat::Page, LogLevel::Warn, "PanelPageSink::addPage kind %d not made; dropped",
            static_cast<int>(record.kind));
        return;
    }
    fillPage(*page, record);
    for (std::unique_ptr<Model>& button : buttons) {
        page->addButton(button.get());
        m_buttons.push_back(std::move(button));
    }
    for (std::unique_ptr<Model>& button : extraButtons) {
        page->addExtraButton(button.get());
        m_buttons.push_back(std::move(button));
    }
    place(*page, record);
    if (m_kind == PanelPageKind::Popup) {
        m_store.addPopup(std::unique_ptr<Popup>(static_cast<Popup*>(page.release())));
    } else if (m_kind == PanelPageKind::Subpage) {
        // The setup pages' ids carry the setup bit, as their subpage sets do.
        const uint32_t setupBit = m_receiver.loadingSetupPages() ? SubpageGroupRecord::c_SetupPageBit : 0;
        if (auto* subpage = dynamic_cast<Subpage*>(page.get()))
            subpage->setSetupPage(setupBit != 0);
        const uint32_t id = page->getPageId() | setupBit;
        m_store.addSubpage(id, std::move(page));
    } else
        m_store.addPage(std::move(page));
}

void PanelPageSink::place(Page& page, const PanelPageRecord& record)
{
    // Setup pages made for a smaller screen than the panel's stand where the
    // loader's offsets put them; popups scaled by their own factors (the
    // keyboards) are centred on the screen when next shown.
    if (m_kind == PanelPageKind::Popup) {
        auto& popup = static_cast<Popup&>(page);
        if (record.placement == PanelPlacement::Offset)
            popup.moveBy(record.xOffset, record.yOffset);
        else if (record.placement == PanelPlacement::Centre)
            popup.centerOnScreen();
    } else if (m_kind == PanelPageKind::Page && record.placement == PanelPlacement::Offset) {
        page.moveButtonsBy(record.xOffset, record.yOffset, true, true);
    }
}

void PanelPageSink::dropPage()
{
    m_page.reset();
}

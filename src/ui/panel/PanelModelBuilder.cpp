#include "ui/panel/PanelModelBuilder.h"

#include "base/Logger.h"
#include "ui/panel/RemoteButtonFactory.h"
#include "ui/subpages/SubpageViewerButton.h"
#include "ui/widgets/Bargraph.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/DigitalVideo.h"
#include "ui/widgets/GridBox.h"
#include "ui/widgets/Joystick.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/MultiStateBargraph.h"
#include "ui/widgets/MultiStateButton.h"
#include "ui/widgets/State.h"
#include "ui/widgets/TextArea.h"

namespace {

template <class Target>
void apply(Target& target, const std::vector<XmlElementRecord>& elements, GfFixed xScale, GfFixed yScale)
{
    XmlAttributes attributes;
    for (const XmlElementRecord& element : elements) {
        element.toAttributes(attributes);
        target.setParameter(element.id, element.text.c_str(), &attributes, xScale, yScale);
    }
}

} // namespace

PanelModelBuilder::PanelModelBuilder(PageModelSink& sink, const PanelServices& services)
    : m_sink(sink)
    , m_services(services)
{
}

PanelModelBuilder::~PanelModelBuilder() = default;

void PanelModelBuilder::beginPage(PanelPageKind kind)
{
    m_buttons.clear();
    m_extraButtons.clear();
    m_page = m_sink.beginPage(kind);
}

std::unique_ptr<Button> PanelModelBuilder::createButton(PanelButtonType type, Model* parent)
{
    switch (type) {
    case PanelButtonType::General:
        return std::make_unique<Button>(parent);
    case PanelButtonType::MultiGeneral:
        return std::make_unique<MultiStateButton>(parent);
    case PanelButtonType::Bargraph:
        return std::make_unique<Bargraph>(parent);
    case PanelButtonType::MultiBargraph:
        return std::make_unique<MultiStateBargraph>(parent);
    case PanelButtonType::Joystick:
        return std::make_unique<Joystick>(parent);
    case PanelButtonType::ListBox:
        return std::make_unique<ListBox>(parent);
    case PanelButtonType::GridBox:
        return std::make_unique<GridBox>(parent);
    case PanelButtonType::TextArea:
        return std::make_unique<TextArea>(parent);
    case PanelButtonType::SubPageView:
        return std::make_unique<SubpageViewerButton>(parent);
    case PanelButtonType::VirtualPc:
    case PanelButtonType::Annotation: {
        // The remote-display layer makes these; without it they are dropped.
        RemoteButtonFactory* remote = RemoteButtonFactory::of(m_services.virtualPcAnnotate.get());
        if (remote == nullptr)
            return nullptr;
        Button* made = nullptr;
        if (type == PanelButtonType::VirtualPc)
            remote->createVirtualPc(&made, parent);
        else
            remote->createAnnotation(&made, parent);
        return std::unique_ptr<Button>(made);
    }
    default:
        return nullptr;
    }
}

std::unique_ptr<State> PanelModelBuilder::buildState(
    const PanelStateRecord& record, Model& owner, GfFixed xScale, GfFixed yScale)
{
    auto state = std::make_unique<State>(&owner);
    apply(*state, record.elements, xScale, yScale);
    return state;
}

// The states come after the element's own tokens, as the file gives them,
// so that their layout sees the element's size.
void PanelModelBuilder::fillButton(Button& button, const PanelButtonRecord& record)
{
    apply(button, record.elements, record.xScale, record.yScale);
    for (const PanelStateRecord& state : record.states)
        button.addState(buildState(state, button, record.xScale, record.yScale), state.index);
}

void PanelModelBuilder::addButton(const PanelButtonRecord& record)
{
    auto& list = record.vp != 0 ? m_extraButtons : m_buttons;
    if (record.type == PanelButtonType::DigitalVideo) {
        // It shows video only: the file's states have nothing to draw.
        auto video = std::make_unique<DigitalVideo>(m_page);
        apply(*video, record.elements, record.xScale, record.yScale);
        list.push_back(std::move(video));
        return;
    }
    std::unique_ptr<Button> button = createButton(record.type, m_page);
    if (!button) {
        Logger::Instance()->Log(LogCat::Button, LogLevel::Warn,
            "PanelModelBuilder::addButton no element for type %d; dropped", static_cast<int>(record.type));
        return;
    }
    fillButton(*button, record);
    list.push_back(std::move(button));
}

void PanelModelBuilder::addPage(const PanelPageRecord& page)
{
    m_sink.addPage(page, std::move(m_buttons), std::move(m_extraButtons));
    m_buttons.clear();
    m_extraButtons.clear();
    m_page = nullptr;
}

void PanelModelBuilder::dropPage()
{
    m_buttons.clear();
    m_extraButtons.clear();
    m_page = nullptr;
    m_sink.dropPage();
}

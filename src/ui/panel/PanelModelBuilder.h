// The panel object model's side of the page reader: it turns the reader's
// records into models. Every button of a page becomes a Button (or, through
// createButton, the element kind of its type) with its states, or a
// DigitalVideo (a plain model of the element's tokens alone), each token
// applied in file order by the model's own setParameter with the page's
// scale factors, so the models do their own scaling and carries. The
// finished buttons go to the page layer (PageModelSink) with their page.
#pragma once

#include "loader/PanelModelFactory.h"
#include "ui/panel/PanelServices.h"

#include <memory>
#include <vector>

class Button;
class Model;
class State;

// Where finished pages and their buttons go (the page layer).
class PageModelSink {
public:
    virtual ~PageModelSink() = default;

    // The model of the page that starts: the parent of its buttons; null
    // when the page layer makes none.
    virtual Model* beginPage(PanelPageKind kind) = 0;
    // The page is complete: its record and its buttons (first and second
    // list, in file order), whose ownership passes to the sink.
    virtual void addPage(const PanelPageRecord& page, std::vector<std::unique_ptr<Model>> buttons,
        std::vector<std::unique_ptr<Model>> extraButtons)
        = 0;
    // The file broke off: the page made by beginPage is not entered.
    virtual void dropPage() = 0;
};

class PanelModelBuilder : public PanelModelFactory {
public:
    // The sink is not owned. The remote-desktop and annotation buttons are
    // made by the remote-display layer of the services (the panel's set,
    // kept); without one they are dropped.
    explicit PanelModelBuilder(PageModelSink& sink, const PanelServices& services = noPanelServices());
    ~PanelModelBuilder() override;

    void beginPage(PanelPageKind kind) override;
    void addButton(const PanelButtonRecord& button) override;
    void addPage(const PanelPageRecord& page) override;
    void dropPage() override;

    // Fills a model with its elements and states, from a record.
    static void fillButton(Button& button, const PanelButtonRecord& record);
    static std::unique_ptr<State> buildState(
        const PanelStateRecord& record, Model& owner, GfFixed xScale, GfFixed yScale);

protected:
    // The element of a button type; null for a type this layer does not
    // make (logged and dropped).
    virtual std::unique_ptr<Button> createButton(PanelButtonType type, Model* parent);

private:
    PageModelSink& m_sink;
    const PanelServices& m_services;
    Model* m_page = nullptr;
    std::vector<std::unique_ptr<Model>> m_buttons;
    std::vector<std::unique_ptr<Model>> m_extraButtons;
};

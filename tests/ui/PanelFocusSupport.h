// Shared pieces of the panel's focus, popup and button tests: a fixture with
// a Panel of its own on real page, popup and button views (text fields that
// record their input).
#pragma once

#include "PageTestSupport.h"
#include "graphics/GfGraphic.h"
#include "support/CategoryLogLines.h"
#include "ui/panel/Panel.h"
#include "ui/views/ButtonView.h"
#include "ui/views/PageView.h"
#include "ui/views/PopupView.h"

#include <string>
#include <vector>

namespace panelfocustest {

// A text field: takes the focus and records what reaches it.
class FieldView : public ButtonView {
public:
    FieldView(Button* button, View* parent)
        : ButtonView(button, parent)
    {
    }
    bool canTakeFocus() const override { return true; }
    void setFocus(bool focus) override { focused = focus; }
    void userInput(int channel, int state, const GfString& text) override
    {
        inputs.push_back(std::to_string(channel) + " " + std::to_string(state) + " " + std::string(text));
    }
    bool focused = false;
    std::vector<std::string> inputs;
};

class PanelFixture : public pagetest::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        PagePanelInterface::set(&subject);
        Button::setViewFactory([](Button& button, ModelView* parent) -> std::unique_ptr<ModelView> {
            return std::make_unique<FieldView>(&button, dynamic_cast<View*>(parent));
        });
        PageView::install();
        PopupView::install();
    }
    void TearDown() override
    {
        GfGraphic::getInstance()->setPageView(nullptr);
        Button::setViewFactory(nullptr);
        Page::setViewFactory(nullptr);
        Popup::setViewFactory(nullptr);
        PagePanelInterface::set(nullptr);
        PageTest::TearDown();
    }

    // A button of the page or popup; navigable ones have a neighbour.
    Button* addButton(Page& parent, const char* name, bool navigable = true)
    {
        const int left = 20 * static_cast<int>(buttons.size());
        buttons.push_back(makeButton(&parent, left, 0, 10, 10));
        Button* made = buttons.back().get();
        made->setParameterNoScale(Model::Name, name, nullptr);
        if (navigable) {
            made->setParameterNoScale(Model::RightAddress, "1", nullptr);
        }
        parent.addButton(made);
        return made;
    }
    // A page or popup with the named buttons, entered in the panel.
    Page* addPage(const char* name, std::initializer_list<const char*> names = {})
    {
        auto made = makePage(name);
        for (const char* button : names) {
            addButton(*made, button);
        }
        Page* entered = made.get();
        subject.pageStore().addPage(std::move(made));
        return entered;
    }
    Popup* addPopup(const char* name, std::initializer_list<const char*> names = {}, bool modal = false)
    {
        auto made = std::make_unique<Popup>(timers);
        made->setParameterNoScale(Page::PageName, name, nullptr);
        pagetest::setNumber(*made, Page::PageWidth, 100);
        pagetest::setNumber(*made, Page::PageHeight, 100);
        made->addState(std::make_unique<State>(made.get()), 0);
        made->setModal(modal);
        for (const char* button : names) {
            addButton(*made, button);
        }
        Popup* entered = made.get();
        subject.pageStore().addPopup(std::move(made));
        return entered;
    }
    static PageView* pageViewOf(Page* page) { return dynamic_cast<PageView*>(page->getView()); }
    static FieldView* fieldOf(Model* model) { return dynamic_cast<FieldView*>(model->getView()); }

    Panel subject { timers };
    // Before the panel's pages go: the buttons refer to them.
    std::vector<std::unique_ptr<Button>> buttons;
};

} // namespace panelfocustest

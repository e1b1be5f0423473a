// The page reader on arbitrary bytes, its records built into the panel's
// models by the panel's own builders: pages, popups and subpages with their
// buttons and states, as the program loads a project file. What a page file
// that breaks off leaves behind is destroyed at once; finished pages live to
// the end of the input and go as the program's pages go, buttons first.
#include "base/Logger.h"
#include "loader/XmlPanelParser.h"
#include "ui/panel/Page.h"
#include "ui/panel/PanelPageSink.h"
#include "xml/XmlMemorySource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace {

class KeepingSink : public PageModelSink {
public:
    ~KeepingSink() override
    {
        m_buttons.clear();
        m_pages.clear();
    }

    Model* beginPage(PanelPageKind kind) override
    {
        m_page = PanelPageSink::makePage(kind);
        return m_page.get();
    }
    void addPage(const PanelPageRecord& record, std::vector<std::unique_ptr<Model>> buttons,
        std::vector<std::unique_ptr<Model>> extraButtons) override
    {
        if (!m_page)
            return;
        PanelPageSink::fillPage(*m_page, record);
        for (auto* list : { &buttons, &extraButtons })
            for (std::unique_ptr<Model>& button : *list)
                m_buttons.push_back(std::move(button));
        m_pages.push_back(std::move(m_page));
    }
    void dropPage() override { m_page.reset(); }

private:
    std::unique_ptr<Page> m_page;
    std::vector<std::unique_ptr<Page>> m_pages;
    std::vector<std::unique_ptr<Model>> m_buttons;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Logger::ConfigureRootLogger();
    // Every other input is malformed and logged: the fuzzer reads instead.
    for (int category : { LogCat::Xml, LogCat::Button, LogCat::Page, LogCat::Command, LogCat::Misc })
        kvLogSetLevel(Logger::Instance()->categoryLogger(category), 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KeepingSink sink;
    PanelModelBuilder builder(sink);
    GfFixed scale = size ? 128 + data[0] : c_FixedOne;
    XmlPanelParser parser(scale, c_FixedOne * 2 - scale, 0, 0, &builder);
    XmlMemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
    parser.setSource(&source);
    parser.parseFile();
    return 0;
}

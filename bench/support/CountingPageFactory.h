// A page factory for benchmarks of the page file reader: it counts the pages
// and the buttons' elements it is handed and keeps nothing.
#pragma once

#include "loader/PanelModelFactory.h"

#include <cstddef>

class CountingPageFactory : public PanelModelFactory {
public:
    void beginPage(PanelPageKind) override { }
    void addButton(const PanelButtonRecord& button) override { elements += button.elements.size(); }
    void addPage(const PanelPageRecord&) override { ++pages; }
    void dropPage() override { }
    std::size_t elements = 0;
    int pages = 0;
};

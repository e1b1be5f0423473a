// The page file reader on arbitrary bytes, with a model factory that reads
// every record it is handed, at a scale and offset that change per input.
#include "FuzzQuiet.h"
#include "loader/PanelModelFactory.h"
#include "loader/XmlPanelParser.h"
#include "xml/XmlMemorySource.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Feeds each input to the page parser as a document in memory, while the factory reads back the
// records it is handed. beginPage raises open, and addPage and dropPage lower it, so the count
// must be back at zero once parseFile returns, whatever the input was; otherwise the entry point
// traps.
class TouchingFactory : public PanelModelFactory {
public:
    void beginPage(PanelPageKind kind) override
    {
        ++open;
        sum += static_cast<std::size_t>(kind);
    }
    void addButton(const PanelButtonRecord& button) override
    {
        touch(button.elements);
        for (const PanelStateRecord& state : button.states) {
            sum += static_cast<std::size_t>(state.index);
            touch(state.elements);
        }
        sum += static_cast<std::size_t>(button.geometry.left + button.geometry.width) + button.vp;
    }
    void addPage(const PanelPageRecord& page) override
    {
        touch(page.elements);
        for (const PanelStateRecord& state : page.states)
            touch(state.elements);
        --open;
    }
    void dropPage() override { --open; }

    std::size_t sum = 0;
    int open = 0;

private:
    void touch(const std::vector<XmlElementRecord>& elements)
    {
        for (const XmlElementRecord& e : elements) {
            XmlAttributes attributes;
            e.toAttributes(attributes);
            sum += static_cast<std::size_t>(e.id) + e.text.size() + attributes.count;
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TouchingFactory factory;
    // The first bytes serve twice: they choose the settings and are still parsed as document text.
    // A first byte of 0 gives scale 128 and one of 255 gives 383.
    GfFixed scale = size ? 128 + data[0] : c_FixedOne;
    // The two scales always add up to twice c_FixedOne, so they differ unless the first is exactly
    // c_FixedOne. The offset runs from -128 to 127.
    XmlPanelParser parser(scale, c_FixedOne * 2 - scale, size > 1 ? data[1] - 128 : 0, 0, &factory);
    parser.m_centerPopups = size > 2 ? data[2] & 1 : 0;
    XmlMemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
    parser.setSource(&source);
    parser.parseFile();
    if (factory.open != 0) // every begun page ends in addPage or dropPage
        __builtin_trap();
    return 0;
}

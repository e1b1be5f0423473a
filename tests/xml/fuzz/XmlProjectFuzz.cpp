// The project file reader on arbitrary bytes, with a panel receiver that
// reads everything it is handed.
#include "FuzzQuiet.h"
#include "loader/ProjectPanelReceiver.h"
#include "loader/XmlProjectParser.h"
#include "resources/PageFileList.h"
#include "xml/XmlMemorySource.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// Parses each input as a project file held in memory, with a receiver that adds what it is given
// into sum. Afterwards the entry point reads the page list back through its getters and empties
// it, because that list outlives the run.
class TouchingPanel : public ProjectPanelReceiver {
public:
    void setParameter(int id, const char* text, const XmlAttributes* attributes) override
    {
        sum += static_cast<std::size_t>(id) + std::strlen(text) + std::strlen(attributes->value);
    }
    bool setUserIrPort(int user, std::uint32_t port) override
    {
        sum += static_cast<std::size_t>(user) + port;
        // Users 1 to 8 are accepted and others turned down, so an input can bring the parser
        // either answer.
        return user >= 1 && user <= 8;
    }
    void addResource(const ProjectResourceRecord& resource) override
    {
        for (const XmlElementRecord& e : resource.elements)
            sum += e.text.size();
    }
    void addSubpageGroup(const SubpageGroupRecord& group) override { sum += group.pageIds.size() + group.id; }
    bool loadingSetupPages() const override { return setupPages; }

    bool setupPages = false;
    std::size_t sum = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TouchingPanel panel;
    // An odd input size selects the setup pages, so a change of length by one byte switches the
    // mode.
    panel.setupPages = size & 1;
    XmlProjectParser parser(c_FixedOne, c_FixedOne, &panel);
    XmlMemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
    parser.setSource(&source);
    parser.parseFile();
    PageFileList* list = PageFileList::getInstance();
    // The bound is inclusive: with a count of 3 it asks for 0, 1, 2 and 3, one index more than
    // there are entries.
    for (std::size_t i = 0; i <= list->count(); ++i)
        panel.sum += list->getPageName(i).size() + list->getPageFile(i).size();
    list->clear(); // the list is the process's: keep it from growing over the run
    return 0;
}

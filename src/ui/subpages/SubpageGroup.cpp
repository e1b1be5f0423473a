/*
 * Keeps the ordered list of a set's subpages with their on-screen state, and stores a changed
 * order in a file. Entries begin as bare page ids; update() then finds the subpages, creates their
 * views and applies the stored order. Two lists matter: m_current is the order in use, while
 * m_project is the copy taken at the first load, against which the file is checked and to which
 * resetOrder() returns. Changes to an entry's screen state are passed on to its view under the
 * group's mutex.
 */
#include "ui/subpages/SubpageGroup.h"

#include "base/GZIODevice.h"
#include "base/Logger.h"
#include "kv/kvFile.h"
#include "kv/kvSysRoot.h"
#include "loader/ProjectPanelReceiver.h"
#include "ui/subpages/Subpage.h"
#include "ui/subpages/SubpageGroupXmlParser.h"
#include "ui/views/SubpageView.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "xml/XmlDataPaths.h"
#include "xml/XmlWriter.h"

#include <algorithm>
#include <cstdlib>
#include <string>

// Holds the group's mutex for a scope, so each return path releases it. Methods call one another
// while holding it, as setOnScreen() does with getSubpage(), so the mutex must let its owner lock
// it again.
class SubpageGroup::Lock {
public:
    explicit Lock(const SubpageGroup& group, const char* what)
        : m_group(group)
    {
        kvMutexLock(m_group.m_mutex.get(), -1, what);
    }
    ~Lock() { kvMutexUnlock(m_group.m_mutex.get()); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    const SubpageGroup& m_group;
};

namespace {

SubpageView* viewOf(const Subpage* subpage)
{
    return subpage ? dynamic_cast<SubpageView*>(subpage->getView()) : nullptr;
}

// False also stands for a subpage that is null or has no view yet; otherwise the view's own answer
// is returned.
bool tellView(const Subpage* subpage, bool on, bool media)
{
    SubpageView* view = viewOf(subpage);
    return view ? view->setOnScreenWithMedia(on, media) : false;
}

} // namespace

SubpageGroup::SubpageGroup(uint32_t id, const GfString& name)
    : m_mutex(makeKvMutex())
    , m_name(name)
    , m_id(id)
{
}

// Delegating first matters: the mutex must exist before addSubpage() locks it.
SubpageGroup::SubpageGroup(const SubpageGroupRecord& record)
    : SubpageGroup(record.id, record.name)
{
    for (uint32_t pageId : record.pageIds)
        addSubpage(pageId);
}

SubpageGroup::~SubpageGroup() = default;

bool SubpageGroup::setParameter(int tagId, const char* text, bool setupPages)
{
    Lock lock(*this, "bool SubpageGroup::setParameter(int, const char*)");
    if (tagId == Name) {
        m_name = GfString(text ? text : "");
    } else if (tagId == PageId) {
        // A null text reads as 0, as does one without leading digits, and that id is added like
        // any other.
        uint32_t id = static_cast<uint32_t>(std::strtoul(text ? text : "0", nullptr, 10));
        if (setupPages)
            id |= SubpageGroupRecord::c_SetupPageBit;
        addSubpage(id);
    }
    // True whatever the tag; one that is neither a name nor a page id changes nothing.
    return true;
}

bool SubpageGroup::addSubpage(uint32_t pageId)
{
    Lock lock(*this, "bool SubpageGroup::addSubpage(uint32_t)");
    // The subpage pointer stays null until update() looks the id up. Nothing here checks for an id
    // that is already listed.
    m_current.push_back({ pageId, nullptr, true, true, false });
    return true;
}

void SubpageGroup::update()
{
    {
        Lock lock(*this, "void SubpageGroup::update()");
        ModelPanelInterface* panel = ModelPanelInterface::get();
        for (SubpageGroupEntry& entry : m_current) {
            // The result may be null for an unknown page; the entry stays in the list so that its
            // id keeps its place in the order.
            entry.subpage = panel->subpageById(entry.pageId);
            if (entry.subpage && !entry.subpage->getView())
                entry.subpage->createView(nullptr);
        }
    }
    // Must follow the lookup: the first load copies m_current into m_project, and later restores
    // take the subpage pointers from that copy.
    loadReorderFile();
}

GfString SubpageGroup::getReorderPath() const
{
    Lock lock(*this, "GfString SubpageGroup::getReorderPath()");
    return m_reorderPath;
}

uint32_t SubpageGroup::getSubpageCount() const
{
    Lock lock(*this, "uint32_t SubpageGroup::getSubpageCount()");
    return static_cast<uint32_t>(m_current.size());
}

// Call with the lock held and a list that is not empty, since the count is the divisor. With 5
// entries, 7 gives 2, -1 gives 4 and -7 gives 3.
int32_t SubpageGroup::wrapIndex(int32_t index) const
{
    const auto count = static_cast<int32_t>(m_current.size());
    index %= count;
    return index < 0 ? index + count : index;
}

// Null for an empty list, for an index out of range without wrap, and for an entry whose page was
// not found.
Subpage* SubpageGroup::getSubpage(int32_t index, bool wrap) const
{
    Lock lock(*this, "Subpage* SubpageGroup::getSubpage(int, bool)");
    if (m_current.empty())
        return nullptr;
    if (wrap)
        index = wrapIndex(index);
    if (index < 0 || index >= static_cast<int32_t>(m_current.size()))
        return nullptr;
    return m_current[static_cast<std::size_t>(index)].subpage;
}

SubpageView* SubpageGroup::getSubpageView(int32_t index, bool wrap) const
{
    return viewOf(getSubpage(index, wrap));
}

uint32_t SubpageGroup::findIndex(const SubpageView* view) const
{
    Lock lock(*this, "uint32_t SubpageGroup::findIndex(SubpageView*)");
    for (std::size_t i = 0; i < m_current.size(); ++i) {
        // Testing view first keeps a null view from matching entries that have none. When nothing
        // matches, the result is the entry count, one past the last index.
        if (view && viewOf(m_current[i].subpage) == view)
            return static_cast<uint32_t>(i);
    }
    return static_cast<uint32_t>(m_current.size());
}

bool SubpageGroup::isSubpageInGroup(const GfString& name, int32_t* index, bool* onScreen) const
{
    Lock lock(*this, "bool SubpageGroup::isSubpageInGroup(GfString&, int*, bool*)");
    for (std::size_t i = 0; i < m_current.size(); ++i) {
        const SubpageGroupEntry& entry = m_current[i];
        if (entry.subpage && entry.subpage->getName() == name) {
            if (index)
                *index = static_cast<int32_t>(i);
            if (onScreen)
                *onScreen = !entry.offScreen;
            return true;
        }
    }
    // Both results are written on failure too, so a caller need not preset them; either pointer
    // may be null.
    if (index)
        *index = -1;
    if (onScreen)
        *onScreen = false;
    return false;
}

uint32_t SubpageGroup::getOnScreenCount() const
{
    Lock lock(*this, "uint32_t SubpageGroup::getOnScreenCount()");
    return static_cast<uint32_t>(
        std::count_if(m_current.begin(), m_current.end(), [](const SubpageGroupEntry& e) { return !e.offScreen; }));
}

int32_t SubpageGroup::getFirstOnScreen() const
{
    return getNextOnScreen(0);
}

// The search includes index itself, so pass the last hit plus 1 to go on. It does not wrap round:
// -1 means nothing on screen from there to the end.
int32_t SubpageGroup::getNextOnScreen(int32_t index) const
{
    Lock lock(*this, "int SubpageGroup::getNextOnScreen(int)");
    if (index < 0)
        index = 0;
    for (auto i = static_cast<std::size_t>(index); i < m_current.size(); ++i) {
        if (!m_current[i].offScreen)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Finds the first entry with this pointer. The address returned lies inside m_current, so use it
// under the lock and before anything is inserted or erased.
SubpageGroupEntry* SubpageGroup::entryOf(const Subpage* subpage)
{
    for (SubpageGroupEntry& entry : m_current) {
        if (entry.subpage == subpage)
            return &entry;
    }
    return nullptr;
}

bool SubpageGroup::setOnScreen(int32_t index, bool onScreen, bool wrap, bool mediaAllowed)
{
    Lock lock(*this, "bool SubpageGroup::setOnScreen(int, bool, bool, bool)");
    Subpage* subpage = getSubpage(index, wrap);
    SubpageGroupEntry* entry = subpage ? entryOf(subpage) : nullptr;
    if (!entry)
        return false;
    entry->offScreen = !onScreen;
    // Marks the entry as handled in this pass, which spares it in setAllUnprocessedOffScreen().
    entry->processed = true;
    return tellView(subpage, onScreen, mediaAllowed);
}

bool SubpageGroup::setAllOffScreen()
{
    Lock lock(*this, "bool SubpageGroup::setAllOffScreen()");
    bool changed = false;
    for (SubpageGroupEntry& entry : m_current) {
        entry.offScreen = true;
        // The view is told on the left of the "or" on purpose: the other way round, the first
        // change would stop the remaining views from being told.
        changed = tellView(entry.subpage, false, false) || changed;
    }
    return changed;
}

// Starts a layout pass: clear the marks here, call setOnScreen() for the subpages in sight, then
// setAllUnprocessedOffScreen(). With five entries of which 1 and 2 were set, 0, 3 and 4 go off
// screen.
void SubpageGroup::setAllUnprocessed()
{
    Lock lock(*this, "void SubpageGroup::setAllUnprocessed()");
    for (SubpageGroupEntry& entry : m_current)
        entry.processed = false;
}

void SubpageGroup::setAllUnprocessedOffScreen()
{
    Lock lock(*this, "void SubpageGroup::setAllUnprocessedOffScreen()");
    for (SubpageGroupEntry& entry : m_current) {
        if (!entry.processed) {
            entry.offScreen = true;
            tellView(entry.subpage, false, false);
        }
    }
    // With every entry marked again, a second call without a new pass takes nothing off screen.
    for (SubpageGroupEntry& entry : m_current)
        entry.processed = true;
}

void SubpageGroup::setPaintLast(int32_t index, bool wrap)
{
    Lock lock(*this, "void SubpageGroup::setPaintLast(int, bool)");
    // Clearing all flags first leaves at most one entry to be painted last.
    for (SubpageGroupEntry& entry : m_current)
        entry.paintLast = false;
    if (SubpageGroupEntry* entry = entryOf(getSubpage(index, wrap)))
        entry->paintLast = true;
}

void SubpageGroup::paintSubpages(GfPainter& painter) const
{
    Lock lock(*this, "void SubpageGroup::paintSubpages(GfPainter*)");
    // The flagged entry is put aside and drawn after the others, so it lies on top where they
    // overlap. One that is off screen is not drawn at all, since that test comes first. The lock
    // is held throughout, so the list cannot change while it is painted.
    const SubpageGroupEntry* last = nullptr;
    for (const SubpageGroupEntry& entry : m_current) {
        if (entry.offScreen)
            continue;
        if (entry.paintLast) {
            last = &entry;
            continue;
        }
        if (SubpageView* view = viewOf(entry.subpage))
            view->draw(painter);
    }
    if (last) {
        if (SubpageView* view = viewOf(last->subpage))
            view->draw(painter);
    }
}

void SubpageGroup::createImage(int32_t index, bool wrap)
{
    Lock lock(*this, "void SubpageGroup::createImage(int, bool)");
    if (SubpageView* view = viewOf(getSubpage(index, wrap)))
        view->createImage(true);
}

void SubpageGroup::clearImage(int32_t index, bool wrap)
{
    Lock lock(*this, "void SubpageGroup::clearImage(int, bool)");
    if (SubpageView* view = viewOf(getSubpage(index, wrap)))
        view->clearImage();
}

void SubpageGroup::createSubpageList(GfString& list, bool onScreen, bool offScreen) const
{
    Lock lock(*this, "void SubpageGroup::createSubpageList(GfString&, bool, bool)");
    list.clear();
    bool first = true;
    for (const SubpageGroupEntry& entry : m_current) {
        // Each flag admits its own kind: both set list every subpage found, neither gives an empty
        // text. Names are joined in the current order, so A and B give "A|B".
        if (!entry.subpage || (entry.offScreen ? !offScreen : !onScreen))
            continue;
        if (!first)
            list += "|";
        list += entry.subpage->getName();
        first = false;
    }
}

bool SubpageGroup::addToGroup(const GfString& name, int32_t index)
{
    Lock lock(*this, "bool SubpageGroup::addToGroup(GfString&, int)");
    // False means that the name is in the group already. A name the panel does not know returns
    // true below, with nothing added.
    if (isSubpageInGroup(name, nullptr, nullptr))
        return false;
    Subpage* subpage = ModelPanelInterface::get()->subpageByName(name);
    if (!subpage)
        return true;
    // The view has to exist before tellView(), which does nothing without one.
    if (!subpage->getView())
        subpage->createView(nullptr);
    const auto count = static_cast<int32_t>(m_current.size());
    // With 3 entries, index 10 becomes 3 and appends, and -1 becomes 0 and puts the page first.
    // Only m_current grows; the project order does not learn of the page.
    const int32_t at = std::clamp(index, 0, count);
    m_current.insert(m_current.begin() + at, { subpage->getSubpageId(), subpage, false, true, false });
    tellView(subpage, true, false);
    return true;
}

bool SubpageGroup::removeFromGroup(const GfString& name)
{
    Lock lock(*this, "bool SubpageGroup::removeFromGroup(GfString&)");
    for (auto it = m_current.begin(); it != m_current.end(); ++it) {
        if (it->subpage && it->subpage->getName() == name) {
            // Told before the erase, while the entry still holds the pointer. The erase
            // invalidates the iterator, so the loop is left at once and a second entry of the same
            // name would stay.
            tellView(it->subpage, false, false);
            m_current.erase(it);
            return true;
        }
    }
    return false;
}

void SubpageGroup::removeAllSubpages()
{
    Lock lock(*this, "void SubpageGroup::removeAllSubpages()");
    // m_project is kept, so resetOrder() can bring the project's entries back.
    m_current.clear();
}

void SubpageGroup::reorder(int32_t from, int32_t to)
{
    Lock lock(*this, "void SubpageGroup::reorder(int, int)");
    if (from == to)
        return;
    const auto count = static_cast<int32_t>(m_current.size());
    if (from >= 0 && to >= 0 && from < count && to < count) {
        // Copied before the erase destroys it. The target is the final index: moving 1 to 3 in A B
        // C D leaves A C D, then inserts at 3 for A C D B. The largest target, count - 1, is the
        // end of the shortened list and still a valid place to insert.
        const SubpageGroupEntry moved = m_current[static_cast<std::size_t>(from)];
        m_current.erase(m_current.begin() + from);
        m_current.insert(m_current.begin() + to, moved);
    }
    saveReorderFile();
}

void SubpageGroup::resetOrder()
{
    Lock lock(*this, "void SubpageGroup::resetOrder()");
    // Also drops pages added later and restores removed ones, with the flags they had at the first
    // load.
    m_current = m_project;
    saveReorderFile();
}

std::vector<SubpageGroupEntry> SubpageGroup::currentOrder() const
{
    Lock lock(*this, "std::vector SubpageGroup::currentOrder()");
    // Returns a copy, so the caller can walk it without the lock while the group changes.
    return m_current;
}

std::vector<uint32_t> SubpageGroup::currentIds() const
{
    Lock lock(*this, "std::vector SubpageGroup::currentIds()");
    std::vector<uint32_t> ids;
    for (const SubpageGroupEntry& entry : m_current)
        ids.push_back(entry.pageId);
    return ids;
}

void SubpageGroup::saveReorderFile()
{
    Lock lock(*this, "void SubpageGroup::saveReorderFile()");
    // The path is empty until loadReorderFile() has run, so nothing is written before that.
    if (m_reorderPath.empty())
        return;
    XmlWriter writer;
    if (!writer.open(m_reorderPath))
        return;
    const XmlTag* table = SubpageGroupXmlParser::c_SetTable;
    writer.sectionStart(table, "subPageSets");
    const auto list = [&](const char* name, const std::vector<SubpageGroupEntry>& entries) {
        writer.sectionStart(table, "subPageSetEntry");
        writer.writeString(Name, name);
        for (const SubpageGroupEntry& entry : entries)
            writer.writeNumber(PageId, entry.pageId);
        writer.sectionEnd(table, "subPageSetEntry");
    };
    // The project order is stored beside the new one so that a later load can tell whether the
    // file still belongs to this set.
    list("original", m_project);
    list("reordered", m_current);
    writer.sectionEnd(table, "subPageSets");
    writer.close();
}

bool SubpageGroup::readReorderFile(std::vector<uint32_t>& original, std::vector<uint32_t>& reordered) const
{
    GZIODevice device(m_reorderPath.c_str());
    if (!device.open(GZIODevice::c_ModeRead))
        return false;
    SubpageGroupXmlParser parser(&original, &reordered);
    parser.setDevice(&device);
    parser.parseFile();
    device.close();
    // True says only that the file could be opened; whether the lists fit is left to the caller's
    // checks.
    return true;
}

void SubpageGroup::loadReorderFile()
{
    Lock lock(*this, "void SubpageGroup::loadReorderFile()");
    // A set with id 7 uses "reorder-7.xml" under the project path.
    m_reorderPath = GfString(kvSysPath(
        std::string(XmlDataPaths::getInstance()->getProjectPath()) + "reorder-" + std::to_string(m_id) + ".xml"));
    // The project's order is what the set held at its first load; a second
    // viewer of the same set loads again from it, not from the order the
    // first load applied (which would no longer match the file).
    if (!m_projectTaken) {
        m_project = m_current;
        m_projectTaken = true;
    }
    std::vector<uint32_t> original;
    std::vector<uint32_t> reordered;
    // Without a readable file the current order stays as it is.
    if (!readReorderFile(original, reordered))
        return;
    // The stored original must equal the project order id by id, and both lists must have its
    // length. An order saved after a net gain or loss of pages has another length and is refused
    // here.
    bool matches = !m_project.empty() && original.size() == m_project.size() && reordered.size() == original.size();
    for (std::size_t i = 0; matches && i < original.size(); ++i)
        matches = original[i] == m_project[i].pageId;
    if (!matches) {
        Logger::Instance()->Log(LogCat::Page, LogLevel::Info,
            "SubpageGroup::loadReorderFile %s does not match the set; deleted", m_reorderPath.c_str());
        kvFileDelete(m_reorderPath.c_str());
        return;
    }
    // Built aside, so m_current changes only once every id was found. A project order of 3, 5, 9
    // with a stored 9, 3, 5 yields copies of those entries in the order 9, 3, 5.
    std::vector<SubpageGroupEntry> order;
    for (uint32_t id : reordered) {
        auto found = std::find_if(
            m_project.begin(), m_project.end(), [id](const SubpageGroupEntry& e) { return e.pageId == id; });
        if (found == m_project.end()) {
            Logger::Instance()->Log(LogCat::Page, LogLevel::Info,
                "SubpageGroup::loadReorderFile %s names page %u outside the set; deleted", m_reorderPath.c_str(), id);
            // Equal lengths do not prove equal pages, so an unknown id can still turn up here; the
            // set then falls back to the project order.
            m_current = m_project;
            kvFileDelete(m_reorderPath.c_str());
            return;
        }
        order.push_back(*found);
    }
    m_current = std::move(order);
}

/*
 * Holds one record per resource name and, when a dynamic-image service exists as the record
 * arrives, one live resource built from it. The record map alone decides whether a name is taken;
 * the resource map may hold fewer names, so has can be true where get gives null. Subpage groups
 * sit in a map of their own, owned here and handed out as plain pointers.
 */
#include "ui/panel/PanelResources.h"

#include "base/Logger.h"
#include "ui/panel/DynamicImageInterface.h"
#include "ui/panel/URLInterface.h"
#include "ui/subpages/SubpageGroup.h"

namespace {

// The resource table's id of a resource's name.
constexpr int c_resourceNameId = 1;

} // namespace

PanelResources::PanelResources() = default;
PanelResources::~PanelResources() = default;

void PanelResources::add(const ProjectResourceRecord& resource)
{
    GfString name;
    // If several elements carry the name id, the last one gives the name.
    for (const XmlElementRecord& element : resource.elements) {
        if (element.id == c_resourceNameId) {
            name = element.text;
        }
    }
    if (name.empty()) {
        Logger::Instance()->Log(LogCat::Page, LogLevel::Warn, "Panel::addResource: resource without a name dropped");
        return;
    }
    std::lock_guard lock(m_lock);
    // A name already taken ends here, before a second resource is made, so record and resource
    // stay a pair.
    if (!m_records.emplace(name, resource).second)
        return;
    DynamicImageInterface* service = DynamicImageInterface::get();
    if (!service)
        return;
    std::shared_ptr<URLInterface> url = service->createResource(GfString());
    for (const XmlElementRecord& element : resource.elements)
        url->parseXmlToken(element.id, element.text.c_str());
    m_urls.emplace(name, std::move(url));
}

bool PanelResources::add(const GfString& name)
{
    if (name.empty())
        return false;
    ProjectResourceRecord record;
    record.elements.push_back(XmlElementRecord::from(c_resourceNameId, name.c_str(), nullptr));
    // Held across both the check and the nested add, which locks again: hence the recursive mutex.
    // Otherwise another thread could take the name in between.
    std::lock_guard lock(m_lock);
    if (m_records.count(name) != 0)
        return false;
    add(record);
    return true;
}

bool PanelResources::has(const GfString& name) const
{
    std::lock_guard lock(m_lock);
    return !name.empty() && m_records.count(name) != 0;
}

std::size_t PanelResources::count() const
{
    std::lock_guard lock(m_lock);
    return m_records.size();
}

std::shared_ptr<URLInterface> PanelResources::get(const GfString& name) const
{
    std::lock_guard lock(m_lock);
    auto it = m_urls.find(name);
    return it == m_urls.end() ? nullptr : it->second;
}

void PanelResources::suspendAll(bool suspend)
{
    std::lock_guard lock(m_lock);
    for (auto& [name, url] : m_urls)
        url->suspendUpdate(suspend);
}

// Viewers take their sets when their views are made, after the project has
// loaded.
void PanelResources::addSubpageGroup(const SubpageGroupRecord& group)
{
    // Replacing a group destroys the old one, so pointers that subpageGroup gave for this id end
    // here.
    m_subpageGroups[group.id] = std::make_unique<SubpageGroup>(group);
}

SubpageGroup* PanelResources::subpageGroup(uint32_t id) const
{
    auto found = m_subpageGroups.find(id);
    return found == m_subpageGroups.end() ? nullptr : found->second.get();
}

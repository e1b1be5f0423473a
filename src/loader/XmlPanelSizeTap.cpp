/*
 * Sits between the project reader and the panel, passing calls on when there is a panel.
 */
#include "loader/XmlPanelSizeTap.h"

#include "loader/XmlFileLoader.h"

void XmlPanelSizeTap::setParameter(int id, const char* text, const XmlAttributes* attributes)
{
    // Comes before the panel test, so the loader sees the value even when there is no panel.
    m_loader->noteSetupScreenSize(id, text);
    if (m_panel)
        m_panel->setParameter(id, text, attributes);
}

bool XmlPanelSizeTap::setUserIrPort(int user, std::uint32_t port)
{
    // Without a panel the answer is false.
    return m_panel && m_panel->setUserIrPort(user, port);
}

void XmlPanelSizeTap::addResource(const ProjectResourceRecord& resource)
{
    if (m_panel)
        m_panel->addResource(resource);
}

void XmlPanelSizeTap::addSubpageGroup(const SubpageGroupRecord& group)
{
    if (m_panel)
        m_panel->addSubpageGroup(group);
}

bool XmlPanelSizeTap::loadingSetupPages() const
{
    return m_panel ? m_panel->loadingSetupPages() : m_loader->isLoadingSetupPages();
}

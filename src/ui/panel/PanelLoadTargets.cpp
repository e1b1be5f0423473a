#include "ui/panel/PanelLoadTargets.h"

#include "event/ChannelDispatcher.h"
#include "event/LevelDispatcher.h"
#include "loader/XmlFileLoader.h"
#include "loader/XmlProjectParser.h"
#include "resources/ProjectInfo.h"
#include "ui/panel/ExtButtonManager.h"
#include "ui/panel/PanelInput.h"
#include "ui/panel/PanelResources.h"
#include "ui/panel/PanelSetup.h"

ExternalButtonReceiver* PanelLoadTargets::externalButtons()
{
    return m_input.extButtonManager();
}

void PanelLoadTargets::setParameter(int id, const char* text, const XmlAttributes*)
{
    m_setup.apply(id, text);
    switch (id) {
    case PanelSetupId::PortCount:
        ChannelDispatcher::getInstance()->setPortCount(static_cast<uint16_t>(m_setup.portCount));
        break;
    case PanelSetupId::ChannelCount:
        for (uint32_t port = 1; port <= m_setup.portCount; ++port) {
            ChannelDispatcher::getInstance()->setChannelCount(
                static_cast<uint16_t>(port), static_cast<uint16_t>(m_setup.channelCount));
        }
        break;
    case PanelSetupId::LevelCount:
        for (uint32_t port = 1; port <= m_setup.portCount; ++port) {
            LevelDispatcher::getInstance()->setLevelCount(
                static_cast<uint16_t>(port), static_cast<uint16_t>(m_setup.levelCount));
        }
        break;
    case PanelSetupId::BuildNumber:
        ProjectInfo::getInstance()->buildNumber = m_setup.buildNumber;
        break;
    default:
        break;
    }
}

bool PanelLoadTargets::setUserIrPort(int user, uint32_t port)
{
    return user >= 0 && m_setup.setIrOutPortUser(static_cast<uint32_t>(user), port);
}

void PanelLoadTargets::addResource(const ProjectResourceRecord& resource)
{
    m_resources.add(resource);
}

void PanelLoadTargets::addSubpageGroup(const SubpageGroupRecord& group)
{
    m_resources.addSubpageGroup(group);
}

bool PanelLoadTargets::loadingSetupPages() const
{
    return XmlFileLoader::getInstance()->isLoadingSetupPages();
}

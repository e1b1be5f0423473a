// The mesh page's share of the network page's channels.
#include "setup/MeshInterface.h"
#include "setup/SetupHost.h"
#include "setup/SetupNetwork.h"
#include "setup/SiteSurveyMesh.h"

void SetupNetwork::forwardMeshInput(uint16_t port, uint16_t channel, int state)
{
    if (!m_meshInterface)
        return;
    const bool press = state != 0;
    switch (channel) {
    case 786:
    case 787:
    case 791:
        m_meshInterface->checkChannelInput(port, channel, state);
        return;
    case 750:
    case 751:
    case 752:
    case 754:
    case 755:
    case 756:
    case 759:
    case 760:
    case 761:
    case 788:
        if (press)
            m_meshInterface->checkChannelInput(port, channel, state);
        return;
    default:
        break;
    }
    // The rows and the connect button reach the mesh survey only while its
    // popup is up, so the Wi-Fi survey's rows keep their own meaning.
    if (press && ((channel >= 740 && channel <= 749) || channel == 753)
        && m_context.host().hasPopup(SiteSurveyMesh::c_popupName))
        m_meshInterface->checkChannelInput(port, channel, state);
}

/*
 * Draws the mesh settings page from the stored settings and the radio's status, and turns presses
 * into changes of those settings. A press enters at checkChannelInput, which changes a setting at
 * once, opens a keyboard whose end returns through entryDone to the callback held in m_completion,
 * or hands the press to the site survey. A new value goes to the settings store first, because
 * applyMeshSettings merely tells the transport to read the store again. Separately, a timer
 * started in the constructor feeds the statistics popup.
 */
#include "setup/MeshInterface.h"

#include "base/Logger.h"
#include "settings/LocalInfo.h"
#include "setup/Setup.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/SetupNetwork.h"
#include "setup/SiteSurveyMesh.h"
#include "setup/mesh/MeshRadio.h"
#include "setup/mesh/VorpMeshRadio.h"

#include <cstdio>
#include <cstring>

namespace {

Logger* log()
{
    return Logger::Instance();
}

// Keeps the low 16 bits, so the text is four digits and fits the buffer: 0x1A gives "001A",
// 0x12345 gives "2345".
GfString hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
    return text;
}

// Eight pairs and seven colons make 23 characters, which the buffer holds with its terminator.
GfString eui64(const uint8_t (&bytes)[8])
{
    char text[32];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2], bytes[3],
        bytes[4], bytes[5], bytes[6], bytes[7]);
    return text;
}

} // namespace

MeshInterface::MeshInterface(
    Setup& setup, SetupNetwork* network, std::unique_ptr<MeshRadio> radio, TimerManager& timers)
    : TimerInterface(timers)
    , m_setup(setup)
    , m_host(setup.host())
    , m_setupNetwork(network)
    , m_localInfo(setup.getLocalInfo())
    , m_radio(std::move(radio))
    , m_timers(timers)
{
    // The timer runs for the object's whole life; each tick looks for itself whether the popup is
    // up.
    timerStart(c_statisticsMs, 0, c_statisticsTimerId);
}

MeshInterface::~MeshInterface()
{
    // The timer goes first, then the survey, which was built on references to the radio and the
    // timers and must not outlive them.
    timerStopAll();
    m_siteSurvey.reset();
}

GfString MeshInterface::aesKeyMask()
{
    // The first pair stands without a colon and the loop adds fifteen more, 47 characters in all.
    GfString mask = "00";
    for (int pair = 1; pair < 16; ++pair)
        mask += ":00";
    return mask;
}

void MeshInterface::setText(uint32_t address, const GfString& text)
{
    m_host.command(makeTextCommand(address, 0) + setupCommandText(text));
}

void MeshInterface::timerDone(int id)
{
    if (id == c_statisticsTimerId)
        updateMeshStatistics();
}

// One tick of the statistics timer. The popup's presence is the switch: the first tick that finds
// it up starts the radio's statistics, the first that finds it gone stops them, so closing the
// popup needs no call of its own.
void MeshInterface::updateMeshStatistics()
{
    if (!m_radio->hasTransport())
        return;
    if (!m_host.hasPopup(c_statisticsPopup)) {
        // Only a running statistics survey is stopped: a network scan in
        // progress is left alone.
        if (m_radio->statisticsRunning())
            m_radio->enableStatistics(false);
        return;
    }
    log()->Print("MeshInterface::updateMeshStatistics stats page up %i", 1);
    if (!m_radio->hasRadio() || !m_radio->statisticsRunning())
        m_radio->enableStatistics(true);
    // Read after the statistics were switched on, and taken once, so that the fields below come
    // from the same status.
    const MeshRadio::Status status = m_radio->status();
    setText(453, std::to_string(status.channel).c_str());
    setText(454, hex4(status.parentId));
    setText(455, std::to_string(status.latency).c_str());
    m_host.sendLevel(130, status.parentLink);
    m_host.sendLevel(131, status.gatewayLink);
    // The level moves by 4 for each sample and wraps at a byte: 10 samples give 40, 63 give 252
    // and 64 give 0 again.
    m_host.sendLevel(132, static_cast<uint8_t>((4 * status.gatewayLinkSamples) % 256));
}

// Redraws all the fields whatever the channel is; the channel decides only whether the transport
// is told to read its settings again. Without a transport nothing is drawn.
void MeshInterface::update(int channel)
{
    if (m_radio->hasTransport()) {
        // One copy of the record serves the whole redraw, so the checkbox, the key field's state
        // and the texts agree with each other.
        const LocalRecord record = m_localInfo->snapshot();
        const MeshRadio::Status status = m_radio->status();
        m_host.setChannel(786, record.meshUseAESKey ? 1 : 0);
        m_host.command(makeEnableCommand(451, record.meshUseAESKey));
        setText(453, std::to_string(status.channel).c_str());
        setText(456, hex4(status.panId));
        setText(457, eui64(status.eui64));
        setText(485, eui64(status.gatewayEui64));
        setText(484, status.gatewayIp.c_str());
        setText(452, record.meshExtPanId);
        // The key itself never goes to a page.
        setText(451, record.meshAESKey.empty() ? GfString() : GfString("********"));
        if (m_radio->hasRadio())
            setText(450, status.firmwareVersion.c_str());
    }
    applyMeshSettings(channel);
}

// Channel 0 stands for a change of everything; 790 and 791 are the single channels that also reach
// the transport. The store must hold the new values before this is called.
void MeshInterface::applyMeshSettings(int channel)
{
    if (m_radio->hasTransport() && (channel == 0 || channel == 790 || channel == 791))
        m_radio->updateTransportSettings(MeshRadio::c_meshTransport);
}

void MeshInterface::refresh(int channel)
{
    if (m_setupNetwork)
        m_setupNetwork->updateScreen(channel);
    else
        update(channel);
}

void MeshInterface::openSiteSurvey()
{
    m_host.command(makeShowCommand(792, false));
    // The old survey is destroyed before the new one is built; assigning alone would construct the
    // second while the first still lived on the same radio.
    m_siteSurvey.reset();
    m_siteSurvey = std::make_unique<SiteSurveyMesh>(m_host, *m_radio, m_timers);
    m_host.attachPopup(SiteSurveyMesh::c_popupName, GfString());
}

// Needs an existing survey: checkChannelInput gets here only past its test for one. With no
// network selected it changes nothing and leaves the popup open.
void MeshInterface::connectSelected()
{
    const ScanElementMesh selected = m_siteSurvey->getSelectedNetwork();
    if (!selected.selected)
        return;
    // The network's own id: the list key's channel byte is not part of it.
    log()->Print("MeshInterface::checkChannelInput chanSiteSurveyConnect to %s", selected.extPanId.c_str());
    m_localInfo->setMeshExtPanId(selected.extPanId);
    // The stored key belonged to the network used before, so it is switched off and cleared along
    // with the change of id. All three values are stored before the transport is told.
    m_localInfo->setMeshUseAESKey(false);
    m_localInfo->setMeshAESKey(GfString());
    applyMeshSettings(0);
    // Only the popup goes here; the survey object stays until the next opening or the destructor.
    m_host.detachPopup(SiteSurveyMesh::c_popupName);
}

// Handles presses on port 0; releases (value 0) are dropped, or the toggle at 786 would flip twice
// for one touch. The switch serves the page itself and works without a survey; the channels after
// it need one.
void MeshInterface::checkChannelInput(uint16_t port, uint16_t channel, int value)
{
    if (port != 0 || value == 0)
        return;
    SiteSurveyMesh* survey = m_siteSurvey.get();
    switch (channel) {
    case 739:
    case 788:
        log()->Print("MeshInterface::checkChannelInput chanSiteSurvey");
        openSiteSurvey();
        return;
    case 786: {
        // The new state is the inverse of the stored one, not the button's value, so each press
        // flips it.
        const bool use = !m_localInfo->snapshot().meshUseAESKey;
        m_localInfo->setMeshUseAESKey(use);
        log()->Print("MeshInterface::checkChannelInput UseAESKey %i", use ? 1 : 0);
        update(0);
        return;
    }
    case 787:
        m_host.command(makeInputMaskCommand(5) + aesKeyMask());
        // The key is a secret: typed on the private keyboard, never shown.
        m_completion = &MeshInterface::callbackAESKey;
        m_host.showKeyboard(m_setup.getPrivateKeyboardPopupName(), "", "Mesh AES Key", this, &entryDone);
        return;
    case 791:
        m_host.command(makeInputMaskCommand(5) + GfString(c_extPanIdMask));
        m_completion = &MeshInterface::callbackExtPanId;
        m_host.showKeyboard(m_setup.getKeyboardPopupName(), m_localInfo->snapshot().meshExtPanId.c_str(),
            "Extended Pan Id", this, &entryDone);
        return;
    default:
        break;
    }
    if (!survey)
        return;
    // Ten list rows; the survey gets the channel itself, not a row index.
    if (channel >= 740 && channel <= 749) {
        survey->selectNetwork(channel);
    } else if (channel == 750) {
        survey->scrollUp();
    } else if (channel == 751) {
        survey->scrollDown();
    } else if (channel == 752) {
        log()->Print("MeshInterface::checkChannelInput chanSiteSurveyScan");
    } else if (channel == 753) {
        connectSelected();
        return;
    } else if (channel == 754 || channel == 759) {
        survey->sortSelect(0);
    } else if (channel == 755 || channel == 760) {
        survey->sortSelect(1);
    } else if (channel == 756 || channel == 761) {
        survey->sortSelect(2);
    } else {
        return;
    }
    survey->updateScreen();
}

void MeshInterface::entryDone(void* owner, const char* text)
{
    auto* self = static_cast<MeshInterface*>(owner);
    // Taken out and cleared before the call, so a callback that opened another keyboard would not
    // have its own completion wiped afterwards. A null text ends the entry without storing
    // anything.
    auto completion = self->m_completion;
    self->m_completion = nullptr;
    if (completion && text)
        (self->*completion)(text);
}

// Cleaning comes before cutting, so characters that are removed do not use up any of the eight
// places. The text must not be null, which entryDone ensures.
bool MeshInterface::callbackExtPanId(const char* text)
{
    // Printable characters only, at most what the radio takes.
    const std::string id = VorpMeshRadio::cleanExtPanId(text, std::strlen(text)).substr(0, c_extPanIdSize);
    m_localInfo->setMeshExtPanId(id.c_str());
    refresh(791);
    return true;
}

// The text is handed to the store as typed. If the stored key is empty, the redraw shows an empty
// field instead of the asterisks.
bool MeshInterface::callbackAESKey(const char* text)
{
    m_localInfo->setMeshAESKey(text);
    refresh(787);
    return true;
}

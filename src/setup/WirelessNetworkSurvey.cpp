// The site survey page of the network page: the access points around, in
// ten rows that scroll and sort, and the one picked, used for the security
// popup of its kind.
#include "setup/WirelessNetworkSetup.h"

#include "phal/PHAL.h"
#include "setup/ChannelTable.h"
#include "setup/NetworkPageContext.h"
#include "setup/SetupCommands.h"
#include "setup/SetupHost.h"
#include "setup/SiteSurvey.h"

#include <iterator>

namespace {

// The site survey page: its button on the network page, ten rows of access
// points, scrolling, the sort and order keys of five columns, and "use".
constexpr uint16_t c_surveyOpen = 739;
constexpr uint16_t c_surveyRowFirst = 740;
constexpr uint16_t c_surveyRowLast = 749;
constexpr uint16_t c_surveyScrollUp = 750;
constexpr uint16_t c_surveyScrollDown = 751;
constexpr uint16_t c_surveyRefresh = 752;
constexpr uint16_t c_sortFirst = 754;
constexpr uint16_t c_sortLast = 758;
constexpr uint16_t c_orderFirst = 759;
constexpr uint16_t c_orderLast = 763;
constexpr uint16_t c_surveyUse = 793;

} // namespace

// The site survey page's channels; each acts on its press, and all but the
// survey's own button only while a survey is open.
struct WirelessNetworkSetup::SurveyHandlers {
    using Row = ChannelRow<void (*)(WirelessNetworkSetup&, uint16_t channel)>;
    static std::span<const Row> rows();

    // Only a platform with Wi-Fi has access points to survey.
    static void open(WirelessNetworkSetup& page, uint16_t)
    {
        if (!page.m_page.platform() || !page.m_page.platform()->supportsWireless())
            return;
        page.m_page.command(makeShowCommand(792, false));
        page.m_page.host().flipToPage("__siteSurvey");
        page.m_siteSurvey.reset();
        page.m_siteSurvey = std::make_unique<SiteSurvey>(page.m_page.host());
    }
    static void selectRow(WirelessNetworkSetup& page, uint16_t channel)
    {
        if (!page.m_siteSurvey)
            return;
        page.m_siteSurvey->selectAP(channel);
        page.m_siteSurvey->updateScreen();
    }
    static void use(WirelessNetworkSetup& page, uint16_t)
    {
        if (page.m_siteSurvey)
            page.useSelectedNetwork();
    }
    static void scrollUp(WirelessNetworkSetup& page, uint16_t)
    {
        if (!page.m_siteSurvey)
            return;
        page.m_siteSurvey->scrollUp();
        page.m_siteSurvey->updateScreen();
    }
    static void scrollDown(WirelessNetworkSetup& page, uint16_t)
    {
        if (!page.m_siteSurvey)
            return;
        page.m_siteSurvey->scrollDown();
        page.m_siteSurvey->updateScreen();
    }
    static void refresh(WirelessNetworkSetup& page, uint16_t)
    {
        if (page.m_siteSurvey)
            page.m_siteSurvey->updateScreen();
    }
    // The sort keys and the order keys of the five columns, in the order of
    // their channels: the name first, the channel number (column 0) last.
    static void sort(WirelessNetworkSetup& page, uint16_t channel)
    {
        if (!page.m_siteSurvey)
            return;
        constexpr int c_columns[] = { 1, 2, 3, 4, 0 };
        page.m_siteSurvey->sortSelect(c_columns[(channel - c_sortFirst) % std::size(c_columns)]);
        page.m_siteSurvey->updateScreen();
    }
};

std::span<const WirelessNetworkSetup::SurveyHandlers::Row> WirelessNetworkSetup::SurveyHandlers::rows()
{
    using H = SurveyHandlers;
    constexpr ChannelOn press = ChannelOn::Press;
    static constexpr Row table[] = {
        channelRow(c_surveyOpen, press, &H::open),
        channelRows(c_surveyRowFirst, c_surveyRowLast, press, &H::selectRow),
        channelRow(c_surveyScrollUp, press, &H::scrollUp),
        channelRow(c_surveyScrollDown, press, &H::scrollDown),
        channelRow(c_surveyRefresh, press, &H::refresh),
        channelRows(c_sortFirst, c_sortLast, press, &H::sort),
        channelRows(c_orderFirst, c_orderLast, press, &H::sort),
        channelRow(c_surveyUse, press, &H::use),
    };
    return table;
}

bool WirelessNetworkSetup::checkSiteSurveyInput(uint16_t channel, bool press)
{
    const SurveyHandlers::Row* row = findChannelRow(SurveyHandlers::rows(), channel);
    if (row == nullptr)
        return false;
    if (row->answers(press ? 1 : 0))
        row->handler(*this, channel);
    return true;
}

void WirelessNetworkSetup::closeSiteSurvey()
{
    m_siteSurvey.reset();
}

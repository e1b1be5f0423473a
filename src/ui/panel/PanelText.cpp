#include "ui/panel/PanelText.h"

#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "command/CommandParser.h"
#include "event/AddressDispatcher.h"
#include "event/MouseEvent.h"
#include "event/StringCommandDispatcher.h"
#include "ui/widgets/Model.h"
#include "ui/widgets/State.h"

#include <strings.h>

namespace PanelText {

int parseOnOffOnce(const GfString& text)
{
    if (strcasecmp(text.c_str(), "once") == 0) {
        return 1;
    }
    if (strcasecmp(text.c_str(), "on") == 0) {
        return 2;
    }
    if (strcasecmp(text.c_str(), "off") == 0) {
        return 0;
    }
    return -1;
}

GfString buttonTextCommand(const char* command, uint32_t address, const GfString& text)
{
    GfString out(command);
    out += std::to_string(address);
    out += ",0,";
    out += text;
    return out;
}

void setButtonText(const GfString& text, uint32_t address)
{
    CommandParser::getInstance()->command(0, buttonTextCommand("^TXT-", address, text));
}

void appendButtonText(const GfString& text, uint32_t address)
{
    CommandParser::getInstance()->command(0, buttonTextCommand("^BAT-", address, text));
}

bool mouseEventReport(const MouseEvent& event, GfString& report)
{
    int index = -1;
    switch (event.getButtons()) {
    case 1:
        index = 0;
        break;
    case 4:
        index = 1;
        break;
    case 2:
        index = 2;
        break;
    default:
        Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "Panel::generateMouseEventReport: unknown button");
        return false;
    }
    report = "MER-";
    report += std::to_string(index) + "," + (event.getType() == Event::MousePress ? "1" : "0") + ","
        + std::to_string(event.getPoint().x) + "," + std::to_string(event.getPoint().y);
    return true;
}

bool generateMouseEventReport(const MouseEvent& event)
{
    GfString report;
    if (!mouseEventReport(event, report)) {
        return false;
    }
    nStringVariant text(1);
    text = report.c_str();
    StringCommandDispatcher::getInstance()->sendString(1, &text);
    return true;
}

void getButtonText(GfString& text, uint16_t address, int state)
{
    auto* model = dynamic_cast<Model*>(AddressDispatcher::getInstance()->getElement(0, address, true));
    if (model == nullptr) {
        return;
    }
    GfWideString wide;
    {
        ModelLock lock(*model);
        State* found = model->getState(state);
        if (found == nullptr) {
            return;
        }
        wide = found->getText();
    }
    GfString out;
    out.reserve(wide.size());
    for (wchar_t c : wide) {
        if (c >= 0 && c <= 255) {
            out.push_back(static_cast<char>(c));
        }
    }
    text = std::move(out);
}

} // namespace PanelText

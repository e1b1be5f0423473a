// The master's dynamic-image resource commands: "^RFR" and "^RFRP" reload a
// resource, the options of "^RAF" and "^RMF" change one attribute each. The
// command group has already made the resource for "^RAF" and checked it for
// "^RMF"; every id looks the resource up by name and does nothing without it.
// A new place (protocol, user, password, host, path, file) loads once all the
// options of its command are in: the command group ends them with "%N" (172),
// so that no load goes to a place half moved, such as the new host with the
// old place's user and password.
#include "ui/panel/Panel.h"

#include "base/Logger.h"
#include "event/CommandData.h"
#include "ui/panel/URLInterface.h"

#include <cstring>

namespace {

GfString textOf(const char* text, std::size_t size)
{
    return GfString(text, strnlen(text, size));
}

} // namespace

bool Panel::executeResourceCommand(CommandData& data)
{
    if (data.id < 163 || data.id > 176)
        return false;
    const CmdResourceRecord& r = data.record<CmdResourceRecord>();
    const GfString name = textOf(r.name, sizeof r.name);
    std::shared_ptr<URLInterface> url = getResource(name);
    if (!url) {
        Logger::Instance()->Log(
            LogCat::Command, LogLevel::Diag, "Panel::executeCommand no resource [%s]: dropped", name.c_str());
        return true;
    }
    const GfString text = textOf(r.text, sizeof r.text);
    using Field = URLInterface::Field;
    auto setField = [&](Field field) { url->setField(field, text); };
    switch (data.id) {
    case 163: // "^RFR"
    case 164: // "^RFRP": also without a state that shows it
        if (!text.empty())
            url->setCompleteMode(text.c_str());
        url->update(data.id == 164);
        break;
    case 165: // "%P"
        url->setProtocol(r.value == 0 ? "HTTP" : "FTP");
        break;
    case 166:
        setField(Field::User);
        break;
    case 167:
        setField(Field::Password);
        break;
    case 168:
        setField(Field::Host);
        break;
    case 169:
        setField(Field::Path);
        break;
    case 170:
        setField(Field::File);
        break;
    case 171: // "%R", "^RSR"
        url->setRefreshPeriod(r.value);
        break;
    case 172: // "%N"
        url->update(false);
        break;
    case 173:
        url->setPreserve(r.value != 0);
        break;
    case 174:
        url->setMotion(r.value != 0);
        break;
    case 175:
        url->setDynamo(r.value != 0);
        break;
    case 176:
        if (!text.empty())
            url->setCompleteMode(text.c_str());
        break;
    default:
        break;
    }
    return true;
}

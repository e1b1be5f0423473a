#include "setup/SetupCommands.h"

#include <sstream>

namespace {

GfString finished(const std::ostringstream& out)
{
    return GfString(out.str().c_str());
}

} // namespace

GfString makeTextCommand(uint32_t address, uint32_t states)
{
    std::ostringstream out;
    out << "^TXT-" << address << ',' << states << ',';
    return finished(out);
}

GfString makeEnableCommand(uint32_t address, bool enable)
{
    std::ostringstream out;
    out << "^ENA-" << address << ',' << (enable ? '1' : '0');
    return finished(out);
}

GfString makeShowCommand(uint32_t address, bool show)
{
    std::ostringstream out;
    out << "^SHO-" << address << ',' << (show ? '1' : '0');
    return finished(out);
}

GfString makeInputMaskCommand(uint32_t address)
{
    std::ostringstream out;
    out << "^BIM-" << address << ',';
    return finished(out);
}

GfString makeMaxLengthCommand(uint32_t address, uint32_t length)
{
    std::ostringstream out;
    out << "^BML-" << address << ',' << length;
    return finished(out);
}

GfString makeSubpageCommand(uint32_t address, bool show, const GfString& name, uint32_t first, uint32_t second)
{
    std::ostringstream out;
    if (show)
        out << "^SSH-" << address << ',' << name.c_str() << ',' << second << ',' << first;
    else
        out << "^SHD-" << address << ',' << name.c_str() << ',' << first;
    return finished(out);
}

GfString setupCommandText(const GfString& text)
{
    GfString clean = text;
    for (char& c : clean) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    return clean;
}

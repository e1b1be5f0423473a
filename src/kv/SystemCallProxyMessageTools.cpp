#include "kv/SystemCallProxyMessageTools.h"

#include "kv/kvNativeCommand.h"
#include "kv/kvShellQuote.h"

namespace {

// One shell word that cannot be taken for an option.
std::string argumentWord(const char* text)
{
    std::string argument = text ? text : "";
    if (!argument.empty() && argument[0] == '-')
        argument = "./" + argument;
    return kvShellQuote(argument);
}

} // namespace

SystemCallProxyMessageLoadkeys::SystemCallProxyMessageLoadkeys(const char* keymap)
    : SystemCallProxyTextRequest(argumentWord(keymap))
{
}

int SystemCallProxyMessageLoadkeys::execNative()
{
    return kvNativeShell("loadkeys " + m_text);
}

SystemCallProxyMessageMiniunzip::SystemCallProxyMessageMiniunzip(const char* archive)
    : SystemCallProxyTextRequest(argumentWord(archive))
{
}

int SystemCallProxyMessageMiniunzip::execNative()
{
    return kvNativeShell("miniunzip -o " + m_text);
}

#include "setup/periodicCheckMsg.h"

namespace {

// The base's buffer carries nothing; the fields say it all.
constexpr uint16_t c_bufferLength = 4;

} // namespace

periodicCheckMsg::periodicCheckMsg(uint32_t type, bool autoDelete)
    : KvMsg(c_bufferLength)
    , type(type)
    , autoDelete(autoDelete)
{
}

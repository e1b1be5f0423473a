#include "ui/panel/QueryReply.h"

#include "base/nStringVariant.h"
#include "event/StringCommandDispatcher.h"

#include <algorithm>

namespace {

void customEvent(const QueryReply::Event& event, const nStringVariant* text)
{
    StringCommandDispatcher::getInstance()->sendCustomEvent(
        QueryReply::c_masterPort, event.address, event.id, 0, event.value1, event.value2, event.value3, text);
}

nStringVariant textOf(const GfString& text)
{
    nStringVariant variant(1);
    variant.assign(text.data(), text.size());
    return variant;
}

} // namespace

void QueryReply::sendEvent(const Event& event)
{
    customEvent(event, nullptr);
}

void QueryReply::sendEvent(const Event& event, const GfString& text)
{
    const nStringVariant variant = textOf(text);
    customEvent(event, &variant);
}

void QueryReply::sendPieces(uint16_t eventId, const GfString& document)
{
    const std::size_t length = document.size();
    const std::size_t count = (length + c_pieceSize - 1) / c_pieceSize;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t start = i * c_pieceSize;
        const GfString piece = document.substr(start, std::min(c_pieceSize, length - start));
        sendEvent(
            { eventId, static_cast<int32_t>(i + 1), static_cast<int32_t>(count), static_cast<int32_t>(length) }, piece);
    }
}

void QueryReply::sendCommand(uint16_t port, const GfString& text)
{
    const nStringVariant variant = textOf(text);
    StringCommandDispatcher::getInstance()->sendCommand(port, &variant);
}

void QueryReply::sendString(const GfString& text)
{
    const nStringVariant variant = textOf(text);
    StringCommandDispatcher::getInstance()->sendString(c_masterPort, &variant);
}

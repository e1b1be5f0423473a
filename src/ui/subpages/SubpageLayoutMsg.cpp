#include "ui/subpages/SubpageLayoutMsg.h"

#include "ui/subpages/SubpageLayoutThread.h"

#include <cstring>

SubpageLayoutMsg::SubpageLayoutMsg()
    : SubpageLayoutMsg(nullptr, c_noKind)
{
}

SubpageLayoutMsg::SubpageLayoutMsg(SubpageViewerButton* viewer, uint32_t kind)
    : KvMsg(nullptr, c_blockSize)
    , m_kind(kind)
    , m_viewer(viewer)
{
    std::memset(getData(), 0, c_blockSize);
}

SubpageLayoutMsg::SubpageLayoutMsg(SubpageViewerButton* viewer, uint32_t kind, const void* data, uint16_t length)
    : KvMsg(static_cast<const char*>(data), length)
    , m_kind(kind)
    , m_viewer(viewer)
{
}

SubpageLayoutMsg::SubpageLayoutMsg(SubpageViewerButton* viewer, const MouseEvent& touch, SubpageView* pressed)
    : KvMsg(nullptr, 0)
    , m_kind(SubpageLayoutThread::Touch)
    , m_viewer(viewer)
    , m_touch(touch)
    , m_pressed(pressed)
{
}

SubpageLayoutMsg::~SubpageLayoutMsg() = default;

uint32_t SubpageLayoutMsg::word() const
{
    uint32_t value = 0;
    if (getLength() >= sizeof(value))
        std::memcpy(&value, getData(), sizeof(value));
    return value;
}

uint8_t SubpageLayoutMsg::byte() const
{
    return getLength() >= 1 ? static_cast<uint8_t>(getData()[0]) : 0;
}

SubpageLayoutMsg::ShowBlock SubpageLayoutMsg::showBlock() const
{
    ShowBlock block {};
    if (getLength() >= sizeof(block))
        std::memcpy(&block, getData(), sizeof(block));
    block.name[sizeof(block.name) - 1] = 0;
    return block;
}

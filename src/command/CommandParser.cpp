#include "command/CommandParser.h"

#include "base/Logger.h"
#include "base/ThreadInfo.h"
#include "base/nStringVariant.h"
#include "command/AddressCommandReceiver.h"
#include "command/CommandButton.h"
#include "command/CommandRedaction.h"
#include "event/AddressDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "kv/KvMutex.h"
#include "kv/KvSem.h"

#include <cstring>

CommandParser* CommandParser::m_pInstance = nullptr;

CommandParser* CommandParser::getInstance()
{
    // First called on the main thread during start-up, before other threads.
    // Its receiver delivers to the program's address dispatcher; neither is
    // ever deleted.
    if (!m_pInstance)
        m_pInstance = new CommandParser(new AddressCommandReceiver(AddressDispatcher::getInstance()));
    return m_pInstance;
}

CommandParser::CommandParser(CommandReceiver* receiver, bool startThread)
    : m_scratch(new char[c_initialScratch])
    , m_scratchSize(c_initialScratch)
    , m_queueMutex(makeKvMutex())
    , m_queueSemaphore(makeKvSem(0))
{
    auto button = std::make_unique<CommandButton>(*receiver);
    m_button = button.get();
    m_groups[ButtonGroup] = std::move(button);
    if (startThread) {
        // The platform may have set its own row; the built-in one is ours.
        ThreadInfo::instance()->addOption(c_threadName, -1, c_stackSize);
        ThreadInfo::instance()->startThread(*this, c_threadName, LogCat::Command);
    }
}

CommandParser::~CommandParser()
{
    stop();
}

void CommandParser::setGroup(GroupSlot slot, std::unique_ptr<CommandGroup> group)
{
    if (slot == ButtonGroup || slot >= GroupCount) {
        Logger::Instance()->Log(LogCat::Command, LogLevel::Error, "CommandParser::setGroup slot %d refused", slot);
        return;
    }
    m_groups[slot] = std::move(group);
}

void CommandParser::command(uint16_t port, const GfString& text)
{
    command(port, text.data(), text.size());
}

void CommandParser::command(uint16_t port, const nStringVariant* value)
{
    if (!value || value->type != 1)
        return;
    const std::string_view text = value->view();
    command(port, text.data(), text.size());
}

void CommandParser::command(uint16_t port, const char* text, std::size_t length)
{
    if (!text || length == 0)
        return;
    if (length > 0xFFFF) {
        Logger::Instance()->Log(LogCat::Command, LogLevel::Error,
            "CommandParser::command text of %zu bytes on port %u refused (limit 65535)", length, port);
        return;
    }
    // Allocated and copied outside the lock.
    auto record = std::make_unique<CommandRecord>();
    record->text.reset(new char[length]);
    std::memcpy(record->text.get(), text, length);
    record->length = static_cast<uint16_t>(length);
    record->port = port;

    std::size_t droppedBefore = 0;
    bool full = false;
    {
        KvMutexLocker lock(m_queueMutex.get());
        if (m_queue.size() >= c_queueLimit) {
            full = ++m_dropped == 1;
            if (!full)
                return;
        } else {
            droppedBefore = m_dropped;
            m_dropped = 0;
            m_queue.push_back(std::move(record));
        }
    }
    if (full) {
        // The first drop names the command; the count follows once there is room.
        std::string shown(record->text.get(), record->length);
        Logger::Instance()->Log(LogCat::Command, LogLevel::Error,
            "CommandParser::command queue full (%zu commands), dropping [%s]", c_queueLimit,
            cmdRedactForLog(shown.c_str()).c_str());
        return;
    }
    if (droppedBefore)
        Logger::Instance()->Log(LogCat::Command, LogLevel::Error,
            "CommandParser::command %zu commands dropped while the queue was full", droppedBefore);
    kvSemGive(m_queueSemaphore.get());
}

void CommandParser::addPort(uint16_t port, StringCommandDispatcher* dispatcher)
{
    dispatcher->registerHandler(this, port, false, true);
}

std::size_t CommandParser::queuedCount() const
{
    KvMutexLocker lock(m_queueMutex.get());
    return m_queue.size();
}

std::unique_ptr<CommandRecord> CommandParser::take()
{
    KvMutexLocker lock(m_queueMutex.get());
    if (m_queue.empty())
        return nullptr;
    std::unique_ptr<CommandRecord> record = std::move(m_queue.front());
    m_queue.pop_front();
    return record;
}

void CommandParser::execute(const CommandRecord& record)
{
    Command(record.port, record.text.get(), record.length);
}

void CommandParser::drain()
{
    while (std::unique_ptr<CommandRecord> record = take()) {
        kvSemTake(m_queueSemaphore.get(), 0);
        execute(*record);
    }
}

void CommandParser::run()
{
    Logger::Instance()->Print("Starting command Parser Thread");
    while (!stopRequested()) {
        if (kvSemTake(m_queueSemaphore.get(), -1) != 0)
            continue;
        if (stopRequested())
            break;
        if (std::unique_ptr<CommandRecord> record = take())
            execute(*record);
    }
}

void CommandParser::onStopRequest()
{
    kvSemGive(m_queueSemaphore.get());
}

uint32_t CommandParser::makeKey(char* buffer)
{
    const int count = buffer[0] == '!' ? 2 : buffer[0] == '$' ? 3 : 4;
    uint32_t key = 0;
    bool ended = false;
    for (int i = 0; i < 4; ++i) {
        uint32_t c = 0;
        if (i < count && !ended) {
            if (buffer[i] == 0)
                ended = true;
            else {
                if (buffer[i] >= 'a' && buffer[i] <= 'z')
                    buffer[i] = static_cast<char>(buffer[i] - 'a' + 'A');
                c = static_cast<unsigned char>(buffer[i]);
            }
        }
        key |= c << (24 - 8 * i);
    }
    return key;
}

void CommandParser::Command(uint16_t port, const char* text, uint16_t length)
{
    if (m_scratchSize < static_cast<std::size_t>(length) + 2) {
        m_scratchSize = static_cast<std::size_t>(length) + 2;
        m_scratch.reset(new char[m_scratchSize]);
    }
    char* buffer = m_scratch.get();
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
    buffer[length + 1] = 0;
    const uint32_t key = makeKey(buffer);
    if (port != 0)
        Logger::Instance()->Log(
            LogCat::Command, LogLevel::Diag, "CommandParser::Command %s", cmdRedactForLog(buffer).c_str());
    for (std::unique_ptr<CommandGroup>& group : m_groups)
        if (group && group->parseCommand(port, key, buffer, length))
            return;
    Logger::Instance()->Log(
        LogCat::Command, LogLevel::Diag, "CommandParser::Command not found [%s]", cmdRedactForLog(buffer).c_str());
}

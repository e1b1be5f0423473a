// The single entry of the panel command language. Commands come from the
// master (as the command handler of every port, through the string/command
// dispatcher) and from the panel's own subsystems (port 0: the setup pages).
// `command` copies the text into a bounded queue and returns at once; the
// thread "tCommandParser" takes the commands one at a time, in queue order,
// packs the code into a 32-bit key and offers the command to the button, page,
// panel and list groups in that order. A command that none takes is logged
// "CommandParser::Command not found [%s]" and dropped; nothing goes back.
//
// Only the parser thread runs the groups, so they and the scratch buffer take
// no lock; the queue mutex guards the queue alone and is never held while a
// command runs. A command issued while one runs is queued behind the others.
// Logged texts pass the redaction of CommandRedaction first.
#pragma once

#include "base/GfString.h"
#include "command/CommandGroup.h"
#include "command/CommandRecord.h"
#include "event/VORPNotification.h"
#include "kv/CKvThread.h"
#include "kv/KvLockPtr.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

class CommandButton;
class CommandReceiver;
class StringCommandDispatcher;
struct KvMutex;
struct KvSem;

class CommandParser : public VORPNotification, public CKvThread {
public:
    static constexpr const char* c_threadName = "tCommandParser";
    // The deepest command (a %-option command with a wide text) needs about a
    // quarter of this under the sanitizers; measured by the tests.
    static constexpr uint32_t c_stackSize = 65536;
    // Commands waiting; beyond it new ones are dropped with a log line, so a
    // flooding sender cannot take the panel's memory.
    static constexpr std::size_t c_queueLimit = 4096;
    static constexpr std::size_t c_initialScratch = 1024;

    enum GroupSlot { ButtonGroup = 0, PageGroup, PanelGroup, ListGroup, GroupCount };

    static CommandParser* getInstance();
    static CommandParser* m_pInstance;

    // The program's parser is the instance; tests make their own with a
    // receiver of their own (not owned) and choose whether the thread runs.
    explicit CommandParser(CommandReceiver* receiver, bool startThread = true);
    ~CommandParser() override;

    // Queues a copy; an empty text queues nothing. Texts longer than 65535
    // bytes are refused with a log line.
    void command(uint16_t port, const GfString& text);
    void command(uint16_t port, const char* text, std::size_t length);
    // From the master: 8-bit texts only.
    void command(uint16_t port, const nStringVariant* value) override;
    // Makes the parser the port's command handler in dispatcher.
    void addPort(uint16_t port, StringCommandDispatcher* dispatcher);

    // The page, panel and list groups join during start-up, before the
    // first command is queued. The button group is the parser's own.
    void setGroup(GroupSlot slot, std::unique_ptr<CommandGroup> group);
    bool hasGroup(GroupSlot slot) const { return slot >= ButtonGroup && slot < GroupCount && m_groups[slot]; }

    // Executes one command now, on the calling thread (the parser thread, or a
    // test's).
    void Command(uint16_t port, const char* text, uint16_t length);
    // Upper-cases the code characters in place and returns the key.
    static uint32_t makeKey(char* buffer);

    std::size_t queuedCount() const;
    // Executes what is queued now, on the calling thread (parsers without a
    // thread).
    void drain();

protected:
    void run() override;
    void onStopRequest() override;

private:
    std::unique_ptr<CommandRecord> take();
    void execute(const CommandRecord& record);

    std::unique_ptr<CommandGroup> m_groups[GroupCount];
    CommandButton* m_button = nullptr;
    std::unique_ptr<char[]> m_scratch;
    std::size_t m_scratchSize = 0;
    std::deque<std::unique_ptr<CommandRecord>> m_queue;
    std::size_t m_dropped = 0; // under the queue mutex
    KvMutexPtr m_queueMutex;
    KvSemPtr m_queueSemaphore;
};

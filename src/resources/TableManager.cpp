/*
 * Owns the tables and routes each list-data command to the one it addresses. A command to make or
 * delete a table is carried out here; others go on to the table while the mutex stays held, so the
 * table cannot vanish between lookup and use. Two maps work together: names lead to a packed key,
 * and that key leads to the table. Tables report their own memory to the manager, which checks it
 * before it makes another one.
 */
#include "resources/TableManager.h"

#include "base/Logger.h"
#include "resources/ListCommandData.h"

TableManager* TableManager::getInstance()
{
    static TableManager* const instance = new TableManager;
    return instance;
}

TableManager::TableManager()
    : m_entryMutex(makeKvMutex())
{
}

TableManager::~TableManager()
{
    clear();
}

void TableManager::takeEntryMutex()
{
    // Stays locked after the return, so each call needs its own releaseEntryMutex.
    kvMutexLock(m_entryMutex.get(), -1, __FILE__, __LINE__, "void TableManager::takeEntryMutex()", "");
}

void TableManager::releaseEntryMutex()
{
    kvMutexUnlock(m_entryMutex.get());
}

bool TableManager::addTable(std::unique_ptr<TableEntry> entry)
{
    if (!entry)
        return false;
    KvMutexLocker lock(m_entryMutex.get());
    // keyOf keeps only 16 bits of each number, so port 65537 would otherwise pass for port 1.
    if (entry->port() <= 0 || entry->address() <= 0 || entry->port() > 0xFFFF || entry->address() > 0xFFFF)
        return false;
    std::int32_t key = keyOf(static_cast<std::uint32_t>(entry->port()), static_cast<std::uint32_t>(entry->address()));
    if (m_tables.count(key))
        return false;
    // The first table to use a name keeps it; a later one is still registered but is found by port
    // and address only. The name is read before entry is moved away.
    if (!entry->name().empty())
        m_tableNames.emplace(entry->name(), key);
    m_tables.emplace(key, std::move(entry));
    return true;
}

void TableManager::removeTable(TableEntry* entry)
{
    if (!entry)
        return;
    KvMutexLocker lock(m_entryMutex.get());
    // Declared after the lock and so destroyed before it: the table is freed with the mutex still
    // held. Until then entry stays valid for the name lookup.
    std::unique_ptr<TableEntry> owned;
    auto it = m_tables.end();
    if (entry->port() > 0 && entry->address() > 0)
        it = m_tables.find(
            keyOf(static_cast<std::uint32_t>(entry->port()), static_cast<std::uint32_t>(entry->address())));
    if (it == m_tables.end() || it->second.get() != entry)
        return; // not ours: deleting it would free what another owner holds
    owned = std::move(it->second);
    auto name = m_tableNames.find(entry->name());
    // The name may belong to another table that registered it first, and then it stays.
    if (name != m_tableNames.end() && name->second == it->first)
        m_tableNames.erase(name);
    m_tables.erase(it);
}

TableEntry* TableManager::getTable(std::uint32_t port, std::uint32_t address) const
{
    if (port == 0 || address == 0 || port > 0xFFFF || address > 0xFFFF)
        return nullptr;
    auto it = m_tables.find(keyOf(port, address));
    return it == m_tables.end() ? nullptr : it->second.get();
}

TableEntry* TableManager::getTableByName(const GfWideString& name) const
{
    if (name.empty())
        return nullptr;
    auto it = m_tableNames.find(name);
    if (it == m_tableNames.end())
        return nullptr;
    // Unsigned before the shift, since ports from 32768 up make the stored key negative. Port 2
    // and address 3 are stored as 131075 and split back into 2 and 3.
    auto key = static_cast<std::uint32_t>(it->second);
    return getTable(key >> 16, key & 0xFFFFu);
}

void TableManager::clear()
{
    KvMutexLocker lock(m_entryMutex.get());
    // Each table's destructor takes the mutex again and returns its bytes, which works because the
    // mutex is recursive.
    m_tables.clear();
    m_tableNames.clear();
}

void TableManager::handleListCommand(std::uint32_t port, std::uint32_t address, const ListCommandData& command)
{
    KvMutexLocker lock(m_entryMutex.get());
    if (command.id == ListCommandId::NewTable) {
        // Checked before the table is made: setColumnCount would refuse too, but a table without
        // columns would then be registered.
        if (command.firstNumber > TableEntry::c_MaxColumns) {
            Logger::Instance()->Log(LogCat::Command, LogLevel::Warn,
                "TableManager::handleListCommand Refused columns=%u limit=%u port=%u address=%u", command.firstNumber,
                TableEntry::c_MaxColumns, port, address);
            return;
        }
        // An empty table costs little, but nothing else bounds their number.
        if (!hasRoomFor(TableEntry::c_EmptyTableSize)) {
            // At 1536 bytes each, about 43,690 empty tables fill the 64 MB.
            if (m_tablesRefused.refuse())
                Logger::Instance()->Log(LogCat::Command, LogLevel::Error,
                    "TableManager::handleListCommand Refused new tables from port=%u address=%u: the tables hold "
                    "%zu of %zu bytes; refusals are counted until one fits",
                    port, address, m_memory, c_MemoryLimit);
            return;
        }
        if (std::uint32_t refused = m_tablesRefused.end())
            Logger::Instance()->Log(LogCat::Command, LogLevel::Error,
                "TableManager::handleListCommand %u new tables were refused before this one", refused);
        auto entry = std::make_unique<TableEntry>();
        entry->setPort(static_cast<std::int32_t>(port));
        entry->setAddress(static_cast<std::int32_t>(address));
        entry->setName(command.firstText);
        entry->setColumnCount(command.firstNumber);
        // If the port and address already have a table, that one stays with its rows and the new
        // one is deleted, which gives its bytes back.
        addTable(std::move(entry));
        return;
    }
    TableEntry* table = getTable(port, address);
    if (!table)
        return;
    // Handled here because the manager owns the table; the pointer is dead afterwards.
    if (command.id == ListCommandId::DeleteTable)
        removeTable(table);
    else
        table->executeCommand(command);
}

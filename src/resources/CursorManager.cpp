/*
 * Keeps one process-wide map of cursor records, which takes ownership of each record handed in and
 * logs it on the way.
 */
#include "resources/CursorManager.h"

#include "base/Logger.h"

CursorManager* CursorManager::getInstance()
{
    static CursorManager* const instance = new CursorManager;
    return instance;
}

CursorManager::CursorManager() = default;

CursorManager::~CursorManager()
{
    clear();
}

bool CursorManager::addCursor(std::unique_ptr<CursorEntry> entry)
{
    // Logged before the move below, which empties entry; a duplicate name is therefore logged too,
    // though refused.
    if (entry && !entry->m_name.empty())
        Logger::Instance()->Log(LogCat::Border, LogLevel::Diag, "CursorManager::addCursor Name=%s Base=%s",
            entry->m_name.c_str(), entry->m_baseFile.c_str());
    return m_cursors.add(std::move(entry));
}

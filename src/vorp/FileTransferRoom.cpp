#include "vorp/FileTransferRoom.h"

#include <atomic>

namespace {

FileTransferRoom c_none;
std::atomic<FileTransferRoom*> g_room { nullptr };

} // namespace

FileTransferRoom* FileTransferRoom::get()
{
    FileTransferRoom* room = g_room.load();
    return room ? room : &c_none;
}

void FileTransferRoom::set(FileTransferRoom* room)
{
    g_room.store(room);
}

// What a transfer asks of the panel before the first file of a batch or a
// firmware image comes: room on the flash, which the image cache's flash
// copy gives up once per transfer object. The program installs one over the
// image cache at start-up; without one nothing is freed. Asked from the
// receiving transport's thread.
#pragma once

class FileTransferRoom {
public:
    virtual ~FileTransferRoom() = default;

    // The installed one, or one that frees nothing; never null.
    static FileTransferRoom* get();
    // Not owned; null restores the one that frees nothing.
    static void set(FileTransferRoom* room);

    virtual void makeRoom() { }
};

// What the hot-plug watcher makes happen when the platform's hot-plug
// scripts announce media, sound cards and user kits: the setup pages' media
// and user-kit hooks, the picture viewer, and the USB headset of the sound
// manager. The program supplies the implementation; every operation has a
// do-nothing default, so a board without one of these parts still watches.
//
// Names and lines come from removable media and files others write: an
// implementation treats them as data (never as part of a command or path
// it builds without checking).
#pragma once

#include <string>

class HotPlugActions {
public:
    virtual ~HotPlugActions() = default;

    // Setup pages: scan the inserted medium for user page packages, the
    // medium went away, a user kit was delivered (its first line).
    virtual void userPageDownloadReady(const std::string& name) { (void)name; }
    virtual void userPageMediaRemoved() { }
    virtual void userKitFileReady(const std::string& line) { (void)line; }
    virtual void refreshAudioDevices() { }

    // The picture viewer.
    virtual bool pictureViewRunning() { return false; }
    virtual void stopPictureView() { }
    virtual void startPictureView(int mode) { (void)mode; }
    virtual bool picturePreviewEnabled() { return false; }

    // The USB headset (card 1) as the sound manager's device 2: whether it
    // is registered, registering it (a mixer on "hw:1" and "plughw:1,0" for
    // every direction; true on success) and removing it (nothing when it is
    // not registered).
    virtual bool usbHeadsetPresent() { return false; }
    virtual bool addUsbHeadset() { return false; }
    virtual void removeUsbHeadset() { }
};

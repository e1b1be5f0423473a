// A file named on a removable drive ("/mnt/<drive>/..."), as the firmware
// staging takes it: a link on the drive (a folder link as much as the file's
// own) could lead the copy to the panel's own files, so the path is resolved
// and must lie, after every link, under the drive's mount point, itself a
// plain folder of "/mnt", and end at a regular file.
#pragma once

#include <string>

namespace IMXDriveFile {

struct Resolved {
    // The file's path under the drive's mount point with every link resolved
    // (a program path, under the system root like every other); empty when
    // refused.
    std::string path;
    // Why it was refused.
    const char* refusal = nullptr;
};

Resolved resolve(const std::string& path);

} // namespace IMXDriveFile

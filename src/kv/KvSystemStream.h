// File operations of the platform code: kernel control files under "/proc"
// and "/sys" written in one open-write-close, line snapshots and file copies,
// and path tests and removals, done by the program itself and by the
// system-call helper process (which holds the rights the program may lack)
// only where the program is refused.
//
// Paths are system paths ("/sys/class/backlight/..."); each operation maps
// them into the system root (a path already there is taken as it is).
#pragma once

class KvSystemStream {
public:
    virtual ~KvSystemStream() = default;

    // 1 when the path is there (for a path the program may not look into: when
    // the helper's "test -e" reports it there); 0 otherwise and for a null path.
    static int fileExists(const char* path);

    // Removes the path and all below it as "rm -rf" does: 0 on success (also
    // when nothing was there), -1 on failure and for a null or empty path, the
    // root, or a path with a ".." component; what the program may not remove
    // goes to the helper's "rm -rf", whose result it returns. A last
    // component of "*" means everything inside the directory; nothing else in
    // the path is expanded.
    static int removeAll(const char* path);

    // Opens the file for writing (truncating, created when missing), writes
    // the text (nothing for null) and closes it. 0, or -1 when it cannot be
    // opened or written.
    static int writeString(const char* path, const char* text);
    static int writeInt(const char* path, const char* prefix, int value);
    static int writeULongWithPrefix(const char* path, const char* prefix, unsigned long value);
    static int writeULong(const char* path, unsigned long value);

    // Writes each line of inPath that contains pattern to outPath
    // (truncating), each followed by "\n". The number of lines written, or -1
    // when either file cannot be opened.
    static int copyMatchingLines(const char* inPath, const char* pattern, const char* outPath);

    // Copies source byte for byte over destination, through a temporary file
    // renamed into place. 0 (also for an empty source, and for a null source,
    // which touches nothing), or -1 when the source cannot be read or the
    // destination cannot be written; the destination is then unchanged.
    static int copyFile(const char* source, const char* destination);
};

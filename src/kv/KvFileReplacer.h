// Replaces a file whole: the new content goes to a temporary file beside it,
// which is flushed to disk and renamed over the old one on commit(), so a
// crash or power cut leaves either the old file or the new one, never half of
// one; the folder is flushed after the rename too, so that the new name
// survives a power cut. Without commit() the temporary file is removed again.
// The temporary file is "<target>.tmp" and six random characters, made
// close-on-exec so that no child process started meanwhile holds it. Such
// names that a run killed during a save left beside the target go when this
// run first replaces that target; the temporary files of this run's live
// replacers stay.
//
// A target that is a symbolic link is replaced where the link leads: the
// link stays and its file gets the new content (the factory files link
// /etc settings into the user area, and a plain file in the link's place
// would cut them off). An absolute link names a path of the panel's own file
// system, so under a system root it is read inside that root.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

class KvFileReplacer {
public:
    // hostPath is the path as the C library sees it (already in the system
    // root). ok() tells whether the temporary file could be made.
    // A volatile replacement skips the flushes of the file and its folder:
    // readers still see the old file or the new one, never half of one, but
    // a power cut may lose it. For state that is rewritten all the time and
    // need not outlive the machine (the emulated screen's).
    enum class Durability { Durable, Volatile };
    explicit KvFileReplacer(std::string hostPath, Durability durability = Durability::Durable);
    ~KvFileReplacer();
    KvFileReplacer(const KvFileReplacer&) = delete;
    KvFileReplacer& operator=(const KvFileReplacer&) = delete;

    bool ok() const { return m_fd >= 0 && !m_failed; }
    // Small writes are gathered and go to the file in blocks, so a writer
    // of many short lines costs few system calls.
    bool write(const void* data, size_t size);
    bool write(std::string_view text) { return write(text.data(), text.size()); }

    // Flushes, renames over the target and keeps the target's mode when it
    // existed (a new file gets modeWhenNew). False (and the target untouched)
    // when anything failed.
    bool commit(mode_t modeWhenNew = 0644);
    // As commit(), but the file gets mode whether or not it existed: a file
    // of secrets is never readable by others, not even for a moment.
    bool commitWithMode(mode_t mode);

    // Where hostPath's links lead (hostPath itself when it is no link).
    static std::string linkTarget(const std::string& hostPath);
    // Whether a file name (no folder) is a temporary name of a replacement of
    // the file named targetName: what a replacement killed before its rename
    // leaves behind.
    static bool isTemporaryOf(std::string_view name, std::string_view targetName);

private:
    bool flushBuffer();
    bool writeOut(const char* data, size_t size);
    bool finish(mode_t mode);
    // The temporary file is renamed or removed: no longer this run's.
    void forgetTemporary();

    std::string m_path;
    std::string m_tempPath;
    std::string m_buffer;
    int m_fd = -1;
    Durability m_durability;
    bool m_failed = false;
    int m_error = 0; // of the write that failed
};

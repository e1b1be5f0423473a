// Bounds the size of the files this process, and the children it starts
// while the bound lives, may write: a test whose fault would be an endless
// copy (of a device, say) then ends with SIGXFSZ instead of filling the
// machine's storage.
#pragma once

#include <algorithm>
#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit bound = m_saved;
        bound.rlim_cur = m_saved.rlim_max == RLIM_INFINITY ? bytes : std::min(bytes, m_saved.rlim_max);
        ::setrlimit(RLIMIT_FSIZE, &bound);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_saved); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved {};
};

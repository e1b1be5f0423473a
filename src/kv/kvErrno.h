// Error numbers of the operating-system layer. Layer functions return 0 (or a
// handle, count or id) on success and -1 (or null) on failure with one of these
// in errno; a plain POSIX value in errno means the system refused.
#pragma once

constexpr int KV_ERR_PRIORITY = 202; // priority out of range
constexpr int KV_ERR_TIMEOUT = 203; // time-out
constexpr int KV_ERR_NOMEM = 204; // no memory
constexpr int KV_ERR_DELETED = 205; // object deleted or missing argument

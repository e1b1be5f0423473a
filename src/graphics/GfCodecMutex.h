// The process-wide codec locks: every JPEG encode and decode of the program
// runs under g_jpgMutex and every PNG decode under g_pngMutex, so at most one
// codec of each kind runs at a time (their working memory is large on the
// panel). Both are the layer's recursive mutexes, taken without limit.
#pragma once

struct KvMutex;

extern KvMutex* const g_jpgMutex;
extern KvMutex* const g_pngMutex;

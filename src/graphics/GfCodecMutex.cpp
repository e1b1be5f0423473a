/*
 * Creates both codec locks during static initialisation; the pointers never change.
 */
#include "graphics/GfCodecMutex.h"

#include "kv/KvMutex.h"

KvMutex* const g_jpgMutex = kvMutexCreate();
KvMutex* const g_pngMutex = kvMutexCreate();

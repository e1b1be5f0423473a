#include "telnet/TelnetThread.h"

#include "base/Logger.h"
#include "base/ThreadInfo.h"

#include <pthread.h>

KvTid telnetSpawn(const char* name, const char* optionName, KvThreadEntry entry, void* self)
{
    const ThreadOption& option = ThreadInfo::instance()->getOption(optionName);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    KvTid tid = kvThreadSpawnWithAttr(name, option.priority(), &attr, entry, reinterpret_cast<KvArg>(self));
    pthread_attr_destroy(&attr);
    if (tid != KV_NO_THREAD)
        Logger::Instance()->Log(LogCat::Telnet, LogLevel::Info,
            "Started thread[%s], tid[%d], priority[%d], stack size[%d]", name, static_cast<int>(tid), option.priority(),
            static_cast<int>(option.stackSize()));
    return tid;
}

#include "rfbserver/SrfbThread.h"

#include "base/Logger.h"
#include "base/ThreadInfo.h"

#include <memory>

namespace {

int entry(KvArg body, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg)
{
    std::unique_ptr<std::function<void()>> run(reinterpret_cast<std::function<void()>*>(body));
    (*run)();
    return 0;
}

} // namespace

namespace SrfbThread {

KvTid spawn(const char* name, std::function<void()> body)
{
    const ThreadOption& option = ThreadInfo::instance()->getOption(name);
    auto* run = new std::function<void()>(std::move(body));
    const KvTid tid
        = kvThreadSpawnJoinable(name, option.priority(), int(option.stackSize()), entry, reinterpret_cast<KvArg>(run));
    if (tid == KV_NO_THREAD) {
        delete run;
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Error, "SrfbThread::spawn thread[%s] not started", name);
        return tid;
    }
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Info,
        "Started thread[%s], tid[%d], priority[%d], stack size[%d]", name, static_cast<int>(tid), option.priority(),
        int(option.stackSize()));
    return tid;
}

void join(KvTid& tid)
{
    if (tid != KV_NO_THREAD)
        kvThreadJoin(tid, nullptr);
    tid = KV_NO_THREAD;
}

} // namespace SrfbThread

// Spawning of layer threads. The new thread first writes its record line and
// then waits until the spawner has applied the priority and written its own
// line: a short-lived detached thread must not end (and its handle become
// invalid) while the spawner still works on it.
#include "kv/kvDiagFile.h"
#include "kv/kvMemory.h"
#include "kv/kvThread.h"
#include "kv/kvTimeStamp.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <semaphore.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int c_defaultStack = 65536;
constexpr size_t c_recordMax = 512;

struct SpawnRecord {
    KvThreadEntry entry;
    KvArg args[10];
    sem_t go; // given by the spawner once it is done with the thread's handle
    char recordPath[PATH_MAX]; // fixed at the spawn, wherever the system root is when the thread runs
};

int defaultStackSize()
{
    const char* text = std::getenv("KV_DEFAULT_STACKSIZE");
    return text ? static_cast<int>(std::strtol(text, nullptr, 10)) : c_defaultStack;
}

// One line into the thread record file (at most 512 bytes) and on standard error.
void record(const std::string& path, const char* line)
{
    size_t n = std::strlen(line);
    kvDiagWrite(path, KvDiagMode::Append, std::string_view(line, n < c_recordMax ? n : c_recordMax));
    std::fprintf(stderr, "%s\n", line);
}

void* kvThreadStart(void* arg)
{
    auto* rec = static_cast<SpawnRecord*>(arg);
    pid_t lwp = static_cast<pid_t>(syscall(SYS_gettid));
    KvThreadEntry entry = rec->entry;
    KvArg a[10];
    std::memcpy(a, rec->args, sizeof a);

    // No cancellation before the entry runs: the record would be lost.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);

    char line[c_recordMax];
    std::snprintf(line, sizeof line, "New thread, tid = %lu / PID = %ld / LWP id = %d\n", kvThreadSelf(),
        static_cast<long>(getpid()), lwp);
    record(rec->recordPath, line);

    while (sem_wait(&rec->go) != 0 && errno == EINTR) { }
    sem_destroy(&rec->go);
    kvFree(rec);

    // Deferred, not asynchronous: a cancel that lands inside malloc or while a
    // lock is held would leave the heap or the lock broken for everyone.
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, nullptr);
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    entry(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
    return nullptr;
}

KvTid spawn(const char* name, int priority, int stackFigure, const pthread_attr_t* attr, KvThreadEntry entry,
    const KvArg (&args)[10])
{
    name = name ? name : "";
    const std::string recordPath = kvDiagPath("threads.log");
    auto* rec = entry ? static_cast<SpawnRecord*>(kvMalloc(sizeof(SpawnRecord))) : nullptr;
    pthread_t thread {};
    int err = !entry ? EINVAL : rec ? 0 : ENOMEM;
    if (rec) {
        rec->entry = entry;
        std::memcpy(rec->args, args, sizeof rec->args);
        std::snprintf(rec->recordPath, sizeof rec->recordPath, "%s", recordPath.c_str());
        sem_init(&rec->go, 0, 0);
        err = pthread_create(&thread, attr, kvThreadStart, rec);
        if (err != 0) {
            sem_destroy(&rec->go);
            kvFree(rec);
        }
    }
    if (err != 0) {
        std::fprintf(stderr, "kvThreadSpawn Failed to spawn [%s], errno = [0x%08x : %s]\n", name,
            static_cast<unsigned>(err), std::strerror(err));
        errno = err;
        return KV_NO_THREAD;
    }
    KvTid tid = static_cast<KvTid>(thread);
    std::printf("kvThreadSpawn %s ss:%i p:%i tid:%lu\n", name, stackFigure, priority, tid);

    kvThreadSetPriority(tid, priority);
    int priorityErrno = errno;
    int policy = 0;
    sched_param param {};
    if (pthread_getschedparam(thread, &policy, &param) == 0) {
        std::fprintf(stderr, "Thread [%s] (tid = %lu); Linux Priority = %d; spawned by tid = %lu\n", name, tid,
            param.sched_priority, kvThreadSelf());
        char stamp[32];
        kvTimeStamp(stamp, sizeof stamp);
        char line[c_recordMax];
        std::snprintf(line, sizeof line,
            "%s [%lu] kvThreadSpawn: Spawned Thread [%s] (tid = %lu); Linux Priority = %d\n", stamp, kvThreadSelf(),
            name, tid, param.sched_priority);
        record(recordPath, line);
    }
    sem_post(&rec->go); // from here on the record belongs to the new thread
    errno = priorityErrno;
    return tid;
}

} // namespace

KvTid kvThreadSpawn(const char* name, int priority, int stackSize, KvThreadEntry entry, KvArg a0, KvArg a1, KvArg a2,
    KvArg a3, KvArg a4, KvArg a5, KvArg a6, KvArg a7, KvArg a8, KvArg a9)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    KvTid tid = spawn(name, priority, stackSize ? stackSize : defaultStackSize(), &attr, entry,
        { a0, a1, a2, a3, a4, a5, a6, a7, a8, a9 });
    pthread_attr_destroy(&attr);
    return tid;
}

KvTid kvThreadSpawnJoinable(const char* name, int priority, int stackSize, KvThreadEntry entry, KvArg a0, KvArg a1,
    KvArg a2, KvArg a3, KvArg a4, KvArg a5, KvArg a6, KvArg a7, KvArg a8, KvArg a9)
{
    int figure = stackSize ? stackSize : defaultStackSize();
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    pthread_attr_setstacksize(&attr, figure < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : static_cast<size_t>(figure));
    KvTid tid = spawn(name, priority, figure, &attr, entry, { a0, a1, a2, a3, a4, a5, a6, a7, a8, a9 });
    pthread_attr_destroy(&attr);
    return tid;
}

KvTid kvThreadSpawnWithAttr(const char* name, int priority, const pthread_attr_t* attr, KvThreadEntry entry, KvArg a0,
    KvArg a1, KvArg a2, KvArg a3, KvArg a4, KvArg a5, KvArg a6, KvArg a7, KvArg a8, KvArg a9)
{
    size_t stack = 0;
    if (attr)
        pthread_attr_getstacksize(attr, &stack);
    int figure = stack > INT_MAX ? INT_MAX : static_cast<int>(stack);
    return spawn(name, priority, figure, attr, entry, { a0, a1, a2, a3, a4, a5, a6, a7, a8, a9 });
}

int kvThreadCreate(KvThreadEntry entry, const char* name, int priority, int stackSize, KvArg arg, KvTid* tid)
{
    KvTid t = kvThreadSpawn(name, priority, stackSize, entry, arg);
    if (tid)
        *tid = t;
    return t == KV_NO_THREAD ? -1 : 0;
}

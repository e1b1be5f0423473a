// The tree of loggers and their printers. Loggers are pushed at the head of one
// list and never leave it (until kvLogDestroyAll), so a lookup walks the list
// without a lock; creations and printer changes hold the list mutex.
#include "kv/KvLoggerRecord.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr const char* c_file = "common/kvLog";

std::atomic<KvLogger*> g_head { nullptr };
std::atomic<KvLogger*> g_root { nullptr };

KvMutex* listMutex()
{
    static KvMutex* m = kvMutexCreate();
    return m;
}

// The list mutex, then a logger's own.
class ListLock : public KvMutexLocker {
public:
    ListLock(int line, const char* function)
        : KvMutexLocker(listMutex(), c_file, line, function)
    {
    }
};

class OwnLock : public KvMutexLocker {
public:
    OwnLock(KvLogger* l, int line, const char* function)
        : KvMutexLocker(l->mutex, c_file, line, function)
    {
    }
};

KvLogger* find(const char* name)
{
    for (KvLogger* l = g_head.load(); l; l = l->next)
        if (l->name == name)
            return l;
    return nullptr;
}

void copyName(char (&to)[129], const char* from)
{
    std::snprintf(to, sizeof to, "%s", from ? from : "");
}

// Under the list mutex and the logger's own.
void push(KvLogger* logger, const KvLogPrinter& printer)
{
    auto* copy = new KvLogPrinter(printer);
    copy->next = logger->printers;
    logger->printers = copy;
}

bool matches(const KvLogPrinter& p, int kind, const char* name, void* context)
{
    return p.kind == kind && std::strcmp(p.name, name ? name : "") == 0
        && (kind != KvLogContextPrinter || p.context == context);
}

// Under the list mutex and the logger's own.
void removeFirst(KvLogger* logger, int kind, const char* name, void* context)
{
    for (KvLogPrinter** p = &logger->printers; *p; p = &(*p)->next) {
        if (matches(**p, kind, name, context)) {
            KvLogPrinter* gone = *p;
            *p = gone->next;
            delete gone;
            return;
        }
    }
}

KvLogPrinter* findPrinter(KvLogger* logger, int kind, const char* name, void* context)
{
    for (KvLogPrinter* p = logger->printers; p; p = p->next)
        if (matches(*p, kind, name, context))
            return p;
    return nullptr;
}

// Under the list mutex.
KvLogger* publish(KvLogger* logger)
{
    logger->next = g_head.load();
    g_head.store(logger);
    return logger;
}

// Under the list mutex.
KvLogger* rootLocked()
{
    if (KvLogger* r = g_root.load())
        return r;
    auto* root = new KvLogger;
    root->mutex = kvMutexCreate();
    g_root.store(publish(root));
    return root;
}

// Under the list mutex.
KvLogger* parentLocked(const std::string& name)
{
    std::string cut = name;
    for (size_t dot = cut.rfind('.'); dot != std::string::npos; dot = cut.rfind('.')) {
        cut.resize(dot);
        if (KvLogger* l = find(cut.c_str()))
            return l;
    }
    return rootLocked();
}

// Under the list mutex.
KvLogger* createLocked(const char* name)
{
    if (!*name)
        return rootLocked();
    KvLogger* parent = parentLocked(name);
    auto* logger = new KvLogger;
    logger->name = name;
    logger->mutex = kvMutexCreate();
    {
        OwnLock lock(parent, __LINE__, "kvLogGetLogger");
        logger->level.store(parent->level.load());
        std::memcpy(logger->format, parent->format, sizeof logger->format);
        for (KvLogPrinter* p = parent->printers; p; p = p->next)
            push(logger, *p); // so the new logger calls them in the reverse order
    }
    return publish(logger);
}

// Applies change to the logger and every logger below it, under both locks.
template <class Change> void forSubtree(KvLogger* logger, int line, const char* function, Change change)
{
    ListLock list(line, function);
    for (KvLogger* l = g_head.load(); l; l = l->next) {
        if (l == logger || kvLogIsDescendant(logger, l)) {
            OwnLock own(l, line, function);
            change(l);
        }
    }
}

void addPrinter(KvLogger* logger, const KvLogPrinter& printer, const char* function)
{
    if (!logger)
        return;
    forSubtree(logger, __LINE__, function, [&](KvLogger* l) { push(l, printer); });
}

void removePrinter(KvLogger* logger, int kind, const char* name, void* context, const char* function)
{
    if (!logger)
        return;
    forSubtree(logger, __LINE__, function, [&](KvLogger* l) { removeFirst(l, kind, name, context); });
}

void setPrinterLevel(KvLogger* logger, int kind, const char* name, void* context, int level)
{
    if (!logger)
        return;
    OwnLock lock(logger, __LINE__, "kvLogSetPrinterLevel");
    if (KvLogPrinter* p = findPrinter(logger, kind, name, context))
        p->level = level;
}

} // namespace

KvLogger* kvLogGetLogger(const char* name)
{
    name = name ? name : "";
    if (KvLogger* l = find(name))
        return l;
    ListLock lock(__LINE__, "kvLogGetLogger");
    if (KvLogger* l = find(name))
        return l;
    return createLocked(name);
}

KvLogger* getLogger(const char* name)
{
    if (!name || !*name) {
        if (KvLogger* r = g_root.load())
            return r;
        ListLock lock(1014, "getLogger");
        return rootLocked();
    }
    return find(name);
}

KvLogger* getParentLogger(const char* name)
{
    ListLock lock(__LINE__, "getParentLogger");
    return parentLocked(name ? name : "");
}

void kvLogSetLevel(KvLogger* logger, int level)
{
    if (logger)
        logger->level.store(level);
}

int kvLogGetLevel(const KvLogger* logger)
{
    return logger ? logger->level.load() : -1;
}

void kvLogSetFormat(KvLogger* logger, const char* format)
{
    if (!logger)
        return;
    OwnLock lock(logger, __LINE__, "kvLogSetFormat");
    std::snprintf(logger->format, sizeof logger->format, "%s", format ? format : "");
}

void kvLogAddPrinter(KvLogger* logger, const char* name, KvLogPrintFunction function)
{
    KvLogPrinter p;
    p.kind = KvLogPlainPrinter;
    p.function = function;
    copyName(p.name, name);
    addPrinter(logger, p, "kvLogAddPrinter");
}

void kvLogAddContextPrinter(KvLogger* logger, const char* name, void* context, KvLogContextPrintFunction function)
{
    KvLogPrinter p;
    p.kind = KvLogContextPrinter;
    p.context = context;
    p.contextFunction = function;
    copyName(p.name, name);
    addPrinter(logger, p, "kvLogAddContextPrinter");
}

void kvLogRemovePrinter(KvLogger* logger, const char* name)
{
    removePrinter(logger, KvLogPlainPrinter, name, nullptr, "kvLogRemovePrinter");
}

void kvLogRemoveContextPrinter(KvLogger* logger, const char* name, void* context)
{
    removePrinter(logger, KvLogContextPrinter, name, context, "kvLogRemoveContextPrinter");
}

void kvLogSetPrinterLevel(KvLogger* logger, const char* name, int level)
{
    setPrinterLevel(logger, KvLogPlainPrinter, name, nullptr, level);
}

void kvLogSetContextPrinterLevel(KvLogger* logger, const char* name, void* context, int level)
{
    setPrinterLevel(logger, KvLogContextPrinter, name, context, level);
}

void kvLogInsertPrinter(KvLogger* logger, const KvLogPrinter* printer)
{
    if (!logger || !printer)
        return;
    ListLock list(__LINE__, "kvLogInsertPrinter");
    OwnLock own(logger, __LINE__, "kvLogInsertPrinter");
    push(logger, *printer);
}

void kvLogDeletePrinter(KvLogger* logger, const KvLogPrinter* printer)
{
    if (!logger || !printer)
        return;
    ListLock list(__LINE__, "kvLogDeletePrinter");
    OwnLock own(logger, __LINE__, "kvLogDeletePrinter");
    removeFirst(logger, printer->kind, printer->name, printer->context);
}

bool kvLogIsDescendant(const KvLogger* a, const KvLogger* b)
{
    if (!a || !b || a == b || b->name.empty())
        return false;
    if (a->name.empty())
        return true;
    return b->name.size() > a->name.size() && b->name.compare(0, a->name.size(), a->name) == 0
        && b->name[a->name.size()] == '.';
}

void kvLogDump()
{
    ListLock list(__LINE__, "kvLogDump");
    for (KvLogger* l = g_head.load(); l; l = l->next) {
        OwnLock own(l, __LINE__, "kvLogDump");
        std::printf(" - '%.20s' level = %d\n", l->name.c_str(), l->level.load());
        for (KvLogPrinter* p = l->printers; p; p = p->next) {
            if (p->kind == KvLogContextPrinter)
                std::printf(
                    " -- '%.20s %lx' level = %d\n", p->name, reinterpret_cast<unsigned long>(p->context), p->level);
            else
                std::printf(" -- '%.20s' level = %d\n", p->name, p->level);
        }
    }
    std::printf("\n");
    std::fflush(stdout);
}

void kvLogDestroyAll()
{
    ListLock list(__LINE__, "kvLogDestroyAll");
    KvLogger* l = g_head.exchange(nullptr);
    g_root.store(nullptr);
    while (l) {
        KvLogger* next = l->next;
        for (KvLogPrinter* p = l->printers; p;) {
            KvLogPrinter* pn = p->next;
            delete p;
            p = pn;
        }
        kvMutexDelete(l->mutex);
        delete l;
        l = next;
    }
}

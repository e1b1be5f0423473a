// A shared library opened the first time a feature needs it rather than by
// the dynamic loader before main: each one mapped and bound at start costs
// every start, --help included, its share of loading and symbol binding.
// A feature's loader (one per library, in the layer that uses it) opens the
// file, binds each call it makes once, and hands out the bound calls; a
// missing file or call is logged as the loader's own error and the feature
// stays off.
//
// Thread-safe: a loader's get() opens and binds on its first call (load),
// later calls return the same.
#pragma once

class LazyLibrary {
public:
    // owner names the loader's method in the log lines ("RtpLibrary::get"),
    // category is the log category of the feature.
    LazyLibrary(const char* owner, int category, const char* file);
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The loader's calls of file, bound once by bindAll(library, calls) the
    // first time the loader asks; null when the file or one call is missing.
    template <typename Calls>
    static const Calls* load(const char* owner, int category, const char* file, bool (*bindAll)(LazyLibrary&, Calls&))
    {
        static LazyLibrary library(owner, category, file);
        static Calls calls;
        return bindAll(library, calls) ? &calls : nullptr;
    }

    // Whether the file could be opened (logged when not).
    bool opened() const { return m_handle != nullptr; }

    // Binds call to the library's symbol name; false, logged, when it has none.
    template <typename Call> bool bind(const char* name, Call& call)
    {
        call = reinterpret_cast<Call>(symbol(name));
        return call != nullptr;
    }

    // Calls slot when it is bound; without it, Missing::result<Result>():
    // the callers of a library that is missing see it refuse rather than
    // crash.
    template <typename Missing, typename Result, typename... Parameters, typename... Arguments>
    static Result callOr(Result (*slot)(Parameters...), Arguments... arguments)
    {
        if (slot == nullptr)
            return Missing::template result<Result>();
        return slot(arguments...);
    }

    // The answer of a missing call: the zero of its result (null, FALSE, 0,
    // nothing).
    struct Zero {
        template <typename Result> static Result result() { return Result(); }
    };

private:
    void* symbol(const char* name);

    const char* m_owner;
    int m_category;
    const char* m_file;
    void* m_handle = nullptr;
};

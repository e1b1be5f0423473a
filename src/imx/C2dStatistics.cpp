// C2dInterface's console report, the panel command "show c2d" [-v] [-s].
#include "imx/C2dInterface.h"

#include "kv/KvCLIPrinter.h"
#include "kv/KvMutex.h"

#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

// Compares two characters without regard to case, so "-V" and "-verbose" both count as "-v". A
// null word matches nothing.
bool isOption(const char* word, const char* option)
{
    return word != nullptr && strncasecmp(word, option, 2) == 0;
}

} // namespace

// Options may come in any order, and words that match neither are ignored. The counters and the
// chosen rows are copied in one locked block, so the printed figures belong to the same moment.
void C2dInterface::showC2dStatistics(KvCLIPrinter* printer, int argc, char** argv)
{
    bool verbose = false;
    bool table = true;
    for (int i = 0; i < argc; ++i) {
        if (isOption(argv[i], "-v"))
            verbose = true;
        if (isOption(argv[i], "-s"))
            table = false;
    }

    // A copy is taken under the surface mutex and printed after it: the
    // printer may be a slow network connection.
    std::vector<std::pair<void*, C2dSurfaceDef>> rows;
    long bytes;
    long surfaces;
    long maxBytes;
    long maxSurfaces;
    long total;
    int registered;
    {
        KvMutexLocker lock(m_surfaceMutex.get());
        // Without -v, surfaces over caller memory are left out. Each definition is copied by
        // value, so printing does not depend on the surface still being registered once the mutex
        // is released.
        if (table)
            for (const auto& [handle, def] : m_surfaces)
                if (verbose || def->flags != c_callerMemoryFlags)
                    rows.emplace_back(handle, *def);
        bytes = m_bytesAllocated;
        surfaces = m_surfacesAllocated;
        maxBytes = m_maxBytesAllocated;
        maxSurfaces = m_maxSurfacesAllocated;
        total = m_totalAllocations;
        registered = static_cast<int>(m_surfaces.size());
    }

    long listedBytes = 0;
    if (table) {
        printer->print("\r\n");
        printer->print(" Surface    Width Height Format            Stride Buffer     Host       Flags   Bytes\r\n");
        printer->print("%s\r\n", std::string(85, '-').c_str());
        for (const auto& [handle, def] : rows) {
            // Padding at the row ends counts: stride 5120 and height 800 make 4096000 bytes. The
            // cast comes first so that the product is formed as a long.
            const long size = static_cast<long>(def.stride) * def.height;
            printer->print(" %-10p  %4d   %4d %-17s %6d %-10p %-10p  %d   %8ld\r\n", handle,
                static_cast<int>(def.width), static_cast<int>(def.height), formatName(def.format),
                static_cast<int>(def.stride), def.buffer, def.host, static_cast<int>(def.flags), size);
            // With -v the rows over caller memory are listed too, but they add nothing to this
            // sum.
            if (def.flags != c_callerMemoryFlags)
                listedBytes += size;
        }
    }
    printer->print("\r\n     Surfaces allocated: %ld     Bytes: %ld", surfaces, bytes);
    if (verbose)
        printer->print(" Surfaces total: %d Image Size allocated: %ld", registered, listedBytes);
    printer->print("\r\n Max Surfaces allocated: %ld Max Bytes: %ld", maxSurfaces, maxBytes);
    printer->print("\r\n\r\n Total number of allocations: %ld", total);
    printer->print("\r\n");
}

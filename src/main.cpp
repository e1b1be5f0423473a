#include "base/Version.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-v") == 0) {
            std::printf("%s version %s\n", zevProgramName(), zevVersion());
            return 0;
        }
    }
    std::fprintf(stderr, "%s: the panel start-up is not built yet\n", zevProgramName());
    return 1;
}

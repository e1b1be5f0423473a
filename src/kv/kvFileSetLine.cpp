#include "kv/kvFileSetLine.h"

#include "kv/KvFileReplacer.h"
#include "kv/kvFilePath.h"
#include "kv/kvLog.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

int kvFileSetLine(const char* path, const char* key, const char* line)
{
    if (!path || !key || !line)
        return 0;
    std::string hostPath = kvFileHostPath(path);
    std::vector<std::string> content;
    bool found = false;
    bool changed = false;
    {
        std::ifstream in(hostPath);
        std::string current;
        while (std::getline(in, current)) {
            if (current.empty())
                continue;
            if (current.find(key) == std::string::npos) {
                content.push_back(current);
                continue;
            }
            found = true;
            if (current != line) {
                content.push_back(line);
                changed = true;
            }
        }
    }
    if (found && !changed)
        return 1;
    if (!found)
        content.push_back(line);

    KvFileReplacer out(hostPath);
    for (const std::string& l : content) {
        out.write(l);
        out.write("\n");
    }
    if (!out.commit()) {
        kvLogError(kvLogGetLogger("comps.kv"), "kvFileSetLine: cannot rewrite %s", hostPath.c_str());
        return 0;
    }
    return 1;
}

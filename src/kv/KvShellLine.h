// A rough reading of a shell command line: the simple commands it holds, with
// their words (quotes removed) and the files they redirect to. It serves the
// host-safety check, which needs to know what a line would run and where it
// would write, not to run anything: whatever it cannot read for certain
// (substitutions, variables, subshells, here-documents) marks the command
// opaque, and opaque commands are treated as the unsafe kind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct KvShellRedirect {
    bool output = false; // >, >>, >|, &>, <>
    std::string target; // empty for a duplication such as 2>&1
};

struct KvShellCommand {
    std::vector<std::string> words;
    std::vector<KvShellRedirect> redirects;
    bool opaque = false; // holds $..., `...`, (...), <<, or an unclosed quote
};

class KvShellLine {
public:
    static std::vector<KvShellCommand> parse(std::string_view line);
};

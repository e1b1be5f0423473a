// A peer program run by a test: started in its own process group with its
// output in a log file and no standard input, and ended (the whole group)
// with the object.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class PeerProcess {
public:
    PeerProcess(const std::vector<std::string>& argv, const std::string& logPath, const std::string& workDir = "");
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool started() const { return m_pid > 0; }
    // Whether it still runs (reaps it once it ended).
    bool running();
    std::string log() const;

private:
    std::string m_log;
    pid_t m_pid = -1;
};

// A temporary folder under TMPDIR, removed with the object.
class PeerFolder {
public:
    explicit PeerFolder(const std::string& prefix);
    ~PeerFolder();
    PeerFolder(const PeerFolder&) = delete;
    PeerFolder& operator=(const PeerFolder&) = delete;
    const std::string& path() const { return m_path; }
    void write(const std::string& name, const std::string& text) const;

private:
    std::string m_path;
};

/*
 * Takes one snapshot of the processes in /proc, then follows the parent links down from the given
 * process and adds the resident memory of its descendants to one of two sums, chosen by process
 * name. The walk reads only the snapshot, so processes that start or end during it do not matter.
 */
#include "ProcessMemory.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace lumora::benchmark {

namespace {

namespace fs = std::filesystem;

struct ProcessStatus {
    std::string name;
    pid_t parent = 0;
    double residentMiB = 0;
    int threads = 0;
};

// "Name", "PPid", "VmRSS" and "Threads" of /proc/PID/status; none when it is gone.
bool ReadStatus(const fs::path& folder, ProcessStatus& status) {
    std::ifstream file(folder / "status");
    if (!file) return false;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "Name:") fields >> status.name;
        else if (key == "PPid:") fields >> status.parent;
        else if (key == "Threads:") fields >> status.threads;
        else if (key == "VmRSS:") {
            double kib = 0;
            fields >> kib;
            // VmRSS is given in units of 1024 bytes: 204800 becomes 200 MiB. A process without
            // that line keeps 0.
            status.residentMiB = kib / 1024;
        }
    }
    return true;
}

}  // namespace

ProcessMemory ProcessMemory::Of(pid_t pid) {
    std::map<pid_t, ProcessStatus> processes;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only the folders named by digits alone are processes; this also keeps std::stol from
        // throwing on the others.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        ProcessStatus status;
        if (ReadStatus(entry.path(), status)) processes[static_cast<pid_t>(std::stol(name))] = status;
    }
    ProcessMemory memory;
    const auto self = processes.find(pid);
    if (self == processes.end()) return memory;
    memory.processMiB = self->second.residentMiB;
    memory.threads = self->second.threads;
    std::vector<pid_t> parents{pid};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        // Children found here are pushed in turn, so grandchildren and deeper levels are reached
        // as well.
        for (const auto& [child, status] : processes) {
            if (status.parent != parent) continue;
            parents.push_back(child);
            (status.name.starts_with("QtWebEngine") ? memory.webEngineMiB : memory.otherChildrenMiB) +=
                status.residentMiB;
        }
    }
    return memory;
}

}  // namespace lumora::benchmark

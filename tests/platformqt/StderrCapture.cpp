/*
 * Points the process's standard error at an unnamed temporary file and puts the earlier target
 * back on destruction, so a test can read what was logged meanwhile.
 */
#include "StderrCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace lumora::testing {

StderrCapture::StderrCapture() {
    // Flushed before the switch, so text already buffered goes to the earlier target.
    std::fflush(stderr);
    file_ = ::open(std::filesystem::temp_directory_path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    savedStderr_ = ::dup(STDERR_FILENO);
    if (file_ < 0 || savedStderr_ < 0 || ::dup2(file_, STDERR_FILENO) < 0) throw std::runtime_error("cannot capture standard error");
}

StderrCapture::~StderrCapture() {
    std::fflush(stderr);
    ::dup2(savedStderr_, STDERR_FILENO);
    ::close(savedStderr_);
    ::close(file_);
}

std::string StderrCapture::Text() const {
    std::fflush(stderr);
    std::string text;
    char buffer[4096];
    off_t offset = 0;
    // Reads at its own offset: the file position is shared with standard error after dup2, and
    // moving it would make later output overwrite earlier text.
    for (ssize_t read = 0; (read = ::pread(file_, buffer, sizeof buffer, offset)) > 0; offset += read) {
        text.append(buffer, static_cast<std::size_t>(read));
    }
    return text;
}

int StderrCapture::CountLinesWith(const std::string& text) const {
    std::istringstream lines(Text());
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(text) != std::string::npos) ++count;
    }
    return count;
}

}  // namespace lumora::testing

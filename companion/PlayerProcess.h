#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>

namespace lumora::companion {

// The player executable a start should run: "<root>/current/bin/lumora" when the running tree is a
// version of an installation kept for upgrades (so that a start follows the last upgrade), else the
// "lumora" beside the companion.
std::filesystem::path PlayerExecutable();

// Whether the process runs the program (its executable is that file).
bool RunsProgram(pid_t process, const std::filesystem::path& program);

// Gone, or ended and waiting for its parent to collect it.
bool HasEnded(pid_t process);

// SIGKILL, then waits a little for the end; false when the process still runs.
bool Kill(pid_t process);

// Runs the program in a session of its own, without arguments and with this process's environment;
// the new process, or none, with a log line, when it could not be started.
std::optional<pid_t> StartPlayer(const std::filesystem::path& program);

// Ends the running player and starts it again: the player, which must run the program (a process
// that does not is left alone), is asked to stop (SIGTERM: it writes what it holds and exits 0),
// killed when it has not ended within the patience, and the start program is started (StartPlayer).
// The new process; none, with a log line, when the player was not that program or the new start failed.
std::optional<pid_t> RestartPlayer(pid_t player, const std::filesystem::path& program,
                                   const std::filesystem::path& startProgram, std::chrono::milliseconds patience);

}  // namespace lumora::companion

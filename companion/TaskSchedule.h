#pragma once

#include <filesystem>

namespace lumora::companion {

// The player's task schedule as systemd user units: "lumora-player.service" runs the player (again
// after it ended by a failure) and "lumora-player.timer" starts that service a minute after the
// user's service manager started, that is at each login. The units are written whole (temporary
// file, then rename) into the user's unit folder and the timer is enabled through "systemctl --user"
// for the next login; the player that runs now is not touched.
class TaskSchedule {
public:
    static constexpr const char* kServiceUnit = "lumora-player.service";
    static constexpr const char* kTimerUnit = "lumora-player.timer";

    // $XDG_CONFIG_HOME/systemd/user, else ~/.config/systemd/user.
    static std::filesystem::path UserUnitFolder();

    // Writes both units for the player executable and enables the timer; false, with a log line,
    // when a unit could not be written or systemctl failed (the units then stay for a later try).
    static bool Create(const std::filesystem::path& unitFolder, const std::filesystem::path& player);
    // Disables the timer and removes both units; false, with a log line, when systemctl failed.
    static bool Delete(const std::filesystem::path& unitFolder);

    // The program path as one argument of a unit's command line.
    static std::string QuotedCommand(const std::filesystem::path& program);
};

}  // namespace lumora::companion

#pragma once

#include <QProcess>
#include <filesystem>
#include <string>

namespace lumora::testing {

// The test binary started again as another start of the player: it takes part in the single-instance
// channel of a local folder like the player's main() does. A later start hands its argument over and
// exits 0; a first start prints "first" and then every argument it receives as "received:ARGUMENT".
class PlayerStartProcess {
public:
    static constexpr const char* kFlag = "--player-start";
    // The child's side: arguments after the flag are the local folder and the launch argument.
    static int Run(int argc, char** argv);

    PlayerStartProcess(const std::filesystem::path& localFolder, const std::string& launchArgument);
    ~PlayerStartProcess();
    PlayerStartProcess(const PlayerStartProcess&) = delete;
    PlayerStartProcess& operator=(const PlayerStartProcess&) = delete;

    // Bounded waits that keep the caller's event loop running.
    bool WaitForLine(const std::string& line);
    bool WaitForExit();
    int ExitCode() const;
    bool ExitedNormally() const;
    void Kill();

private:
    QProcess process_;
    std::string output_;
};

}  // namespace lumora::testing

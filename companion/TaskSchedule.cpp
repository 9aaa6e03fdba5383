/*
 * Writes, enables and removes two systemd user units, a service that runs the player and a timer
 * that starts it. Unit texts are built in memory, put in place by a rename, and made known to
 * systemd by a reload, which has to come before the timer can be enabled. systemctl is run
 * directly as a child process and its output is logged when it fails. The running player is not
 * started or stopped here.
 */
#include "companion/TaskSchedule.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "companion/CompanionLog.h"

namespace lumora::companion {

namespace fs = std::filesystem;

namespace {

constexpr int kSystemctlTimeoutMs = 30000;

bool WriteWhole(const fs::path& file, const std::string& text) {
    // The temporary file lies in the same folder because a rename replaces a file in one step only
    // within one file system. Its name does not end in a unit suffix, so systemd does not load it.
    const fs::path temporary = file.parent_path() / ("." + file.filename().string() + ".writing");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) return false;
    }
    std::error_code error;
    fs::rename(temporary, file, error);
    if (error) fs::remove(temporary, error);
    return !error;
}

// Runs "systemctl --user ARGUMENTS" (no shell); false, with a log line, when it is missing or fails.
bool Systemctl(const QStringList& arguments) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (program.isEmpty()) {
        CompanionLog("systemctl is not installed; the task schedule is not enabled");
        return false;
    }
    QProcess process;
    // Error output is merged into the normal output, so that the log line below carries
    // systemctl's own message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, QStringList{QStringLiteral("--user")} + arguments);
    const bool finished = process.waitForFinished(kSystemctlTimeoutMs);
    if (!finished) process.kill();
    // A time-out, a crash and a non-zero exit code all count as failure.
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return true;
    CompanionLog("systemctl --user " + arguments.join(' ').toStdString() +
                 " failed: " + process.readAll().trimmed().toStdString());
    return false;
}

// KillMode=process: a player the companion restarts (after an upgrade or on command) outlives the
// stopped one it replaces.
std::string ServiceUnit(const fs::path& player) {
    // on-failure leaves a player that exits with 0 stopped, while one that crashes is started
    // again after 10 seconds. The service has no [Install] section, since the timer is what gets
    // enabled.
    return "[Unit]\nDescription=Lumora signage player\n\n[Service]\nType=exec\nExecStart=" +
           TaskSchedule::QuotedCommand(player) + "\nRestart=on-failure\nRestartSec=10\nKillMode=process\n";
}

std::string TimerUnit() {
    // The [Install] section is what "enable" acts on: it links the timer into timers.target.
    return std::string("[Unit]\nDescription=Starts the Lumora signage player at login\n\n[Timer]\nOnStartupSec=1min\nUnit=") +
           TaskSchedule::kServiceUnit + "\n\n[Install]\nWantedBy=timers.target\n";
}

}  // namespace

fs::path TaskSchedule::UserUnitFolder() {
    // A relative value is ignored, as the XDG base directory rules ask.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/')
        return fs::path(config) / "systemd" / "user";
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "") / ".config" / "systemd" / "user";
}

// Inside a unit file a percent sign starts a specifier and a dollar sign a variable, so both are
// doubled; quotes and backslashes get a backslash. For example /opt/50%/a$b becomes
// "/opt/50%%/a$$b", with the quotes.
std::string TaskSchedule::QuotedCommand(const fs::path& program) {
    std::string quoted = "\"";
    for (const char c : program.string()) {
        switch (c) {
            case '\\': quoted += "\\\\"; break;
            case '"': quoted += "\\\""; break;
            case '%': quoted += "%%"; break;
            case '$': quoted += "$$"; break;
            default: quoted += c;
        }
    }
    return quoted + "\"";
}

bool TaskSchedule::Create(const fs::path& unitFolder, const fs::path& player) {
    const std::string text = player.string();
    // A line break in the path would end the ExecStart line and let the rest be read as further
    // unit settings. QuotedCommand does not escape it, so such a path is refused here.
    if (!player.is_absolute() || text.find_first_of("\n\r") != std::string::npos) {
        CompanionLog("the player path " + text + " cannot be scheduled");
        return false;
    }
    std::error_code error;
    fs::create_directories(unitFolder, error);
    if (error || !WriteWhole(unitFolder / kServiceUnit, ServiceUnit(player)) ||
        !WriteWhole(unitFolder / kTimerUnit, TimerUnit())) {
        CompanionLog("the task schedule units could not be written to " + unitFolder.string());
        return false;
    }
    // "enable" comes without "--now", so the timer is not started in the present session.
    return Systemctl({QStringLiteral("daemon-reload")}) && Systemctl({QStringLiteral("enable"), QString(kTimerUnit)});
}

bool TaskSchedule::Delete(const fs::path& unitFolder) {
    std::error_code error;
    // Without a timer file nothing counts as scheduled: systemctl is then not called and the
    // deletion succeeds, so deleting twice is no error.
    const bool scheduled = fs::exists(unitFolder / kTimerUnit, error);
    // Disabling comes first, while systemctl can still find the unit file. The files are removed
    // even when it fails, but the result is then false.
    const bool disabled = !scheduled || Systemctl({QStringLiteral("disable"), QString(kTimerUnit)});
    fs::remove(unitFolder / kTimerUnit, error);
    fs::remove(unitFolder / kServiceUnit, error);
    return disabled && (!scheduled || Systemctl({QStringLiteral("daemon-reload")}));
}

}  // namespace lumora::companion

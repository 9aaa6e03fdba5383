#include "companion/AppInstaller.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "foundation/LumUtilityFiles.h"

namespace lumora::companion {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCurrentLink = "current";
constexpr const char* kInstallingSuffix = ".installing";

// Copies the tree with its modes; links are refused, so nothing of the package points outside it.
void CopyTree(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    fs::permissions(to, fs::status(from).permissions());
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        const fs::path relative = fs::relative(entry.path(), from);
        if (entry.is_symlink()) throw std::runtime_error("the package holds a link: " + relative.string());
        if (entry.is_directory()) {
            fs::create_directories(to / relative);
            fs::permissions(to / relative, entry.status().permissions());
        } else if (entry.is_regular_file()) {
            fs::copy_file(entry.path(), to / relative, fs::copy_options::overwrite_existing);
        }
    }
}

// Runs "program --version"; throws, with what went wrong, unless it ends with status 0 in time.
void RequireSelfCheck(const fs::path& program, std::chrono::milliseconds patience) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromStdString(program.string()), QStringList{QStringLiteral("--version")});
    if (!process.waitForStarted(static_cast<int>(patience.count())))
        throw std::runtime_error("the self-check of bin/lumora could not start it: " +
                                 process.errorString().toStdString());
    if (!process.waitForFinished(static_cast<int>(patience.count()))) {
        process.kill();
        process.waitForFinished();
        throw std::runtime_error("the self-check of bin/lumora did not end within " +
                                 std::to_string(patience.count()) + " ms");
    }
    const std::string output = process.readAll().trimmed().left(200).toStdString();
    if (process.exitStatus() != QProcess::NormalExit)
        throw std::runtime_error("the self-check of bin/lumora crashed: " + output);
    if (process.exitCode() != 0)
        throw std::runtime_error("the self-check of bin/lumora ended with status " +
                                 std::to_string(process.exitCode()) + ": " + output);
}

bool IsVersionName(const std::string& name) {
    return !name.empty() && std::isdigit(static_cast<unsigned char>(name.front())) &&
           std::all_of(name.begin(), name.end(),
                       [](char c) { return c == '.' || std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

Installation InstallPackage(const fs::path& unpackedPackage, const fs::path& runningTree, const std::string& version,
                            std::chrono::milliseconds selfCheckPatience) {
    if (!LumUtility::IsSafeName(version) || version == kCurrentLink)
        throw std::invalid_argument("unusable package version \"" + version + "\"");
    if (!fs::is_regular_file(unpackedPackage / "bin" / "lumora"))
        throw std::runtime_error("the package is not an installed tree: bin/lumora is missing");
    const fs::path tree = fs::canonical(runningTree);
    const fs::path root = tree.parent_path();
    const fs::path link = root / kCurrentLink;
    std::error_code error;
    if (!fs::is_symlink(link, error) || !fs::equivalent(link, tree, error))
        throw std::runtime_error("the running player " + tree.string() + " is not the version that " + link.string() +
                                 " names; it was not installed for upgrades");
    const fs::path target = root / version;
    if (fs::exists(target) && fs::equivalent(target, tree))
        throw std::runtime_error("version " + version + " is the running one");
    const fs::path staging = root / ("." + version + kInstallingSuffix);
    fs::remove_all(staging);
    try {
        CopyTree(unpackedPackage, staging);
        RequireSelfCheck(staging / "bin" / "lumora", selfCheckPatience);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        throw;
    }
    fs::remove_all(target);
    fs::rename(staging, target);
    SwitchCurrent(root, version);
    return {root, tree.filename().string(), version};
}

void SwitchCurrent(const fs::path& root, const std::string& version) {
    const fs::path newLink = root / ".current.switching";
    fs::remove(newLink);
    fs::create_directory_symlink(version, newLink);
    fs::rename(newLink, root / kCurrentLink);
}

void RemoveOtherVersions(const fs::path& root, const std::string& kept, const std::string& alsoKept) {
    std::vector<fs::path> removed;
    for (const auto& entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink() || !entry.is_directory() || name == kept || name == alsoKept) continue;
        const bool leftover = name.starts_with('.') && name.ends_with(kInstallingSuffix);
        if (leftover || IsVersionName(name)) removed.push_back(entry.path());
    }
    for (const auto& folder : removed) fs::remove_all(folder);
}

}  // namespace lumora::companion

#include "companion/OfficeConversion.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "companion/CompanionLog.h"
#include "foundation/LumUtilityDocuments.h"

namespace lumora::companion {

namespace fs = std::filesystem;

namespace {

// An exclusive lock on a file beside the page folder, held while the object lives.
class ConversionLock {
public:
    explicit ConversionLock(const fs::path& file) : descriptor_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        held_ = descriptor_ >= 0 && ::flock(descriptor_, LOCK_EX | LOCK_NB) == 0;
    }
    ~ConversionLock() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    ConversionLock(const ConversionLock&) = delete;
    ConversionLock& operator=(const ConversionLock&) = delete;
    bool Held() const { return held_; }

private:
    int descriptor_;
    bool held_ = false;
};

std::optional<std::string> Md5Of(const fs::path& file) {
    QFile input(QString::fromStdString(file.string()));
    if (!input.open(QIODevice::ReadOnly)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&input)) return std::nullopt;
    return hash.result().toHex().toStdString();
}

std::string ReadText(const fs::path& file) {
    std::ifstream input(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

fs::path Beside(const fs::path& folder, const std::string& suffix) {
    return folder.parent_path() / (folder.filename().string() + suffix);
}

// Runs the office suite in a process group of its own; false (logged) when it fails or outlasts the
// time-out, after which the whole group is killed.
bool RunSoffice(const fs::path& soffice, const QStringList& arguments, std::chrono::milliseconds timeout) {
    QProcess process;
    process.setProgram(QString::fromStdString(soffice.string()));
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setChildProcessModifier([] { ::setsid(); });
    process.start();
    if (!process.waitForStarted()) {
        CompanionLog("soffice could not be started: " + process.errorString().toStdString());
        return false;
    }
    const qint64 group = process.processId();
    if (!process.waitForFinished(static_cast<int>(timeout.count()))) {
        CompanionLog("soffice did not finish within " + std::to_string(timeout.count()) + " ms; it is stopped");
        ::kill(static_cast<pid_t>(-group), SIGKILL);
        process.waitForFinished();
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        CompanionLog("soffice failed: " + process.readAll().trimmed().toStdString());
        return false;
    }
    return true;
}

// Puts the complete folder in place of the page folder.
void Replace(const fs::path& complete, const fs::path& pageFolder) {
    const fs::path old = Beside(pageFolder, ".old");
    fs::remove_all(old);
    if (fs::exists(pageFolder)) fs::rename(pageFolder, old);
    fs::rename(complete, pageFolder);
    fs::remove_all(old);
}

}  // namespace

std::optional<fs::path> FindSoffice() {
    if (const char* configured = std::getenv("LUMORA_SOFFICE"); configured != nullptr && *configured != '\0') {
        std::error_code error;
        const fs::path path(configured);
        if (fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0) return path;
        return std::nullopt;
    }
    const QString found = QStandardPaths::findExecutable("soffice");
    if (found.isEmpty()) return std::nullopt;
    return fs::path(found.toStdString());
}

ConversionResult ConvertToPdf(const fs::path& document, const fs::path& pageFolder, const fs::path& soffice,
                              std::chrono::milliseconds timeout) {
    try {
        const ConversionLock lock(Beside(pageFolder, ".lock"));
        if (!lock.Held()) return ConversionResult::Busy;
        const auto digest = Md5Of(document);
        if (!digest) {
            CompanionLog("the document " + document.string() + " cannot be read");
            return ConversionResult::Failed;
        }
        if (fs::exists(pageFolder / LumUtility::DOCUMENT_PAGES_FILE) &&
            ReadText(pageFolder / LumUtility::DOCUMENT_SOURCE_DIGEST_FILE) == *digest) {
            return ConversionResult::AlreadyCurrent;
        }

        const fs::path writing = Beside(pageFolder, ".writing");
        fs::remove_all(writing);
        fs::create_directories(writing);
        const QTemporaryDir profile;
        if (!profile.isValid()) throw std::runtime_error("no folder for the office profile");
        const QStringList arguments{
            "-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(),
            "--headless",
            "--norestore",
            "--nologo",
            "--convert-to",
            "pdf",
            "--outdir",
            QString::fromStdString(writing.string()),
            QString::fromStdString(document.string()),
        };
        const fs::path converted = writing / (document.stem().string() + ".pdf");
        if (!RunSoffice(soffice, arguments, timeout) || !fs::exists(converted)) {
            CompanionLog("the document " + document.string() + " could not be converted");
            fs::remove_all(writing);
            return ConversionResult::Failed;
        }
        fs::rename(converted, writing / LumUtility::DOCUMENT_PAGES_FILE);
        std::ofstream(writing / LumUtility::DOCUMENT_SOURCE_DIGEST_FILE, std::ios::binary) << *digest;
        Replace(writing, pageFolder);
        return ConversionResult::Converted;
    } catch (const std::exception& failure) {
        CompanionLog("the conversion of " + document.string() + " failed: " + failure.what());
        return ConversionResult::Failed;
    }
}

}  // namespace lumora::companion

/*
 * Builds paths under the app's local, temporary, documents and packaged-asset folders, reads,
 * writes, moves and deletes files there, and unpacks zip archives. A single name from a caller
 * passes RequireSafeName before it is joined to a folder, while paths of several segments go
 * through RelativeInside, which rebuilds them segment by segment. The folders are asked from
 * AppContext at each call, so nothing is cached here. The path builders and plain readers throw on
 * failure; many of the functions that write or delete catch the exception and answer with false or
 * a log line instead. Unpacking runs from ExtractArchiveInto through ExtractArchive to
 * ExtractEntry, with all size checks on the archive as a whole done before the first byte is
 * written.
 */
#include "foundation/LumUtilityFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "foundation/AtomicFileWriter.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/LumUtilityStorage.h"
#include "foundation/SettingsHelper.h"
#include "platform/AppContext.h"

namespace lumora::LumUtility {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPackageScheme = "ms-appx:///";
constexpr std::string_view kPackageAssets = "Assets/";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Refuses, with a log line, a name that could leave its folder.
void RequireSafeName(const std::string& name, const char* what) {
    if (IsSafeName(name)) return;
    const std::string message = std::string("refused ") + what + " name \"" + name + "\": it must stay in its folder";
    LogHelper::LogMessage(message);
    throw std::invalid_argument(message);
}

fs::path EnsureFolder(const fs::path& folder) {
    fs::create_directories(folder);
    return folder;
}

// Only the local folder itself is created here, not the named folder below it, so functions that
// write into the result call EnsureFolder on the file's parent first.
fs::path FolderPath(const std::string& folderName) {
    if (folderName.empty()) return LocalFolder();
    RequireSafeName(folderName, "folder");
    return LocalFolder() / folderName;
}

std::string ReadWholeFile(const fs::path& file) {
    // Opening a folder as a stream can succeed on Linux and fail only at the first read, so
    // folders are turned away beforehand with a clear error.
    if (fs::is_directory(file)) throw std::system_error(EISDIR, std::generic_category(), "reading " + file.string());
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw std::system_error(errno, std::generic_category(), "opening " + file.string());
    std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad()) throw std::system_error(errno, std::generic_category(), "reading " + file.string());
    // Without this a file holding just the mark would not count as blank in IsBlankText, and
    // JsonDocumentFromText would try to parse it.
    if (text.starts_with(kUtf8ByteOrderMark)) text.erase(0, kUtf8ByteOrderMark.size());
    return text;
}

// Splits a relative path at "/" and "\\"; empty and "." segments fall away, ".." is refused.
std::optional<fs::path> RelativeInside(const std::string& relative) {
    fs::path result;
    std::string normalised = relative;
    std::replace(normalised.begin(), normalised.end(), '\\', '/');
    std::size_t start = 0;
    while (start <= normalised.size()) {
        const std::size_t end = std::min(normalised.find('/', start), normalised.size());
        const std::string segment = normalised.substr(start, end - start);
        if (segment == "..") return std::nullopt;
        if (!segment.empty() && segment != ".") result /= segment;
        // After the last segment end equals the size, so start becomes size + 1 and the loop
        // stops; the test with <= lets an empty string or a trailing separator pass through as one
        // empty segment.
        start = end + 1;
    }
    return result;
}

struct ArchiveCloser {
    // Discarding closes the archive without writing anything back, which suits an archive that is
    // only read.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

// Refuses the archive with a log line.
[[noreturn]] void RefuseArchive(const std::string& message) {
    LogHelper::LogMessage(message);
    throw std::runtime_error(message);
}

// The entry's size as the archive declares it.
std::uint64_t DeclaredSize(zip_t* archive, zip_uint64_t index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size field has a meaning only when its valid flag is set, so an entry that lacks the
    // flag is refused rather than counted as some arbitrary number.
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
        throw std::runtime_error(std::string("zip entry without a size: ") + zip_strerror(archive));
    return stat.size;
}

// Copies the entry, which may hold no more than its declared size.
void ExtractEntry(zip_t* archive, zip_uint64_t index, const fs::path& file, std::uint64_t declaredSize) {
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, index, 0));
    if (!entry) throw std::runtime_error(std::string("zip entry unreadable: ") + zip_strerror(archive));
    // Truncation means that when two entries map to the same path, the later one replaces the
    // content of the earlier.
    std::ofstream output(file, std::ios::binary | std::ios::trunc);
    if (!output) throw std::system_error(errno, std::generic_category(), "creating " + file.string());
    char buffer[64 * 1024];
    zip_int64_t read = 0;
    std::uint64_t copied = 0;
    while ((read = zip_fread(entry.get(), buffer, sizeof buffer)) > 0) {
        copied += static_cast<std::uint64_t>(read);
        // Checked before the write, so the bytes on disk never exceed the size that ExtractArchive
        // counted against the storage reserve. With 100 declared bytes, a first read of 101 is
        // refused and nothing of it is written.
        if (copied > declaredSize)
            RefuseArchive("refused zip entry \"" + file.filename().string() + "\": it holds more than the " +
                          std::to_string(declaredSize) + " bytes it declares");
        output.write(buffer, read);
    }
    if (read < 0) throw std::runtime_error(std::string("zip entry unreadable: ") + zip_file_strerror(entry.get()));
    // Closing flushes the last buffered bytes, so a full disk may show up only here; the stream
    // state has to be tested after the close, not before.
    output.close();
    if (!output) throw std::system_error(errno, std::generic_category(), "writing " + file.string());
}

constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
// The length of the record's fixed part; the comment, whose length is in the last two of these
// bytes, follows it.
constexpr std::size_t kEndRecordSize = 22;

// Starts at the highest byte and shifts down to the lowest: bytes 0x34 0x12 with width 2 give
// 0x1234. The caller must keep at + width within bytes, and width may be at most 4. The cast to
// unsigned char stops bytes of 0x80 and above from being sign-extended into the result.
std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int index = width - 1; index >= 0; --index)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(index)]);
    return value;
}

// The archive's length up to the end of its end record, searched from the tail as zip readers do:
// the last record whose comment fits and whose central directory ends where it begins. Whatever
// follows it (block padding) is not part of the archive. None when no such record exists.
std::optional<std::uint64_t> ArchiveLength(const fs::path& archivePath) {
    // A zip comment holds at most 65535 bytes, so nearly all of this window is there for padding
    // after the record. A record that lies further than this from the end of the file is not
    // found.
    constexpr std::uint64_t kTail = 2 * 1024 * 1024;
    const std::uint64_t size = fs::file_size(archivePath);
    const std::uint64_t start = size > kTail ? size - kTail : 0;
    std::ifstream input(archivePath, std::ios::binary);
    input.seekg(static_cast<std::streamoff>(start));
    std::string tail(static_cast<std::size_t>(size - start), '\0');
    if (!input.read(tail.data(), static_cast<std::streamsize>(tail.size()))) return std::nullopt;
    // The first position tried is the last one where a whole record fits: a tail of 1000 bytes
    // starts with at = 979, which the condition lowers to 978, and 978 + 22 = 1000. A tail shorter
    // than 22 bytes skips the loop and yields none.
    for (std::size_t at = tail.size() < kEndRecordSize ? 0 : tail.size() - kEndRecordSize + 1; at-- > 0;) {
        if (LittleEndian(tail, at, 4) != kEndRecordSignature) continue;
        const std::uint64_t end = at + kEndRecordSize + LittleEndian(tail, at + 20, 2);
        // A comment that would run past the end of the file shows that the signature bytes turned
        // up by chance.
        if (end > tail.size()) continue;
        const std::uint64_t directorySize = LittleEndian(tail, at + 12, 4);
        const std::uint64_t directoryOffset = LittleEndian(tail, at + 16, 4);
        // Zip64 archives put all ones in these fields and keep the real values elsewhere, so the
        // position check below cannot be applied to them.
        const bool zip64 = directoryOffset == 0xFFFFFFFF || directorySize == 0xFFFFFFFF;
        // Offsets in the record count from the start of the file while at counts from the start of
        // the tail, hence start + at. In a file of 1000 bytes with its record at 978, a directory
        // at 900 must be 78 bytes long; a signature inside a comment would normally fail this sum.
        if (zip64 || directoryOffset + directorySize == start + at) return start + end;
    }
    return std::nullopt;
}

// The Unix mode an entry declares; none for an archive written elsewhere.
std::optional<mode_t> DeclaredMode(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 || system != ZIP_OPSYS_UNIX)
        return std::nullopt;
    // Unix archivers keep the mode in the upper 16 bits: attributes 0x81ED0000 give 0x81ED, which
    // is octal 0100755, a regular file with mode 0755. The file type bits are still included, and
    // IsLinkEntry depends on them.
    return static_cast<mode_t>(attributes >> 16);
}

// True for an entry stored as a symbolic link.
bool IsLinkEntry(zip_t* archive, zip_uint64_t index) {
    const auto mode = DeclaredMode(archive, index);
    return mode && (*mode & S_IFMT) == S_IFLNK;
}

constexpr auto kInstalledFolderMode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec;
constexpr auto kInstalledFileMode =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
constexpr auto kExecuteBits = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

// An installed file's mode: readable by all, written by its owner, and run by whom the entry says.
fs::perms InstalledFileMode(std::optional<mode_t> declared) {
    // Masking with the execute bits drops everything else the entry asks for: 04755 becomes 0755
    // without setuid, 0700 becomes 0744, and 0600 or no declared mode becomes 0644.
    const auto execute = declared ? static_cast<fs::perms>(*declared) & kExecuteBits : fs::perms::none;
    return kInstalledFileMode | execute;
}

// Runs once after all entries are extracted, because parent folders are also created implicitly
// for files whose folder has no entry of its own. A folder receives its mode before the iterator
// descends into it.
void SetInstalledFolderModes(const fs::path& target) {
    fs::permissions(target, kInstalledFolderMode);
    for (const auto& entry : fs::recursive_directory_iterator(target))
        if (entry.is_directory()) fs::permissions(entry.path(), kInstalledFolderMode);
}

// Makes two passes over the entries: the first adds up the declared sizes and compares them with
// the free room, the second checks each name and extracts it. A bad name can therefore turn up
// after earlier entries have been written; removing those is left to ExtractArchiveInto.
void ExtractArchive(const fs::path& archivePath, const fs::path& target, EntryModes modes) {
    const auto length = ArchiveLength(archivePath);
    if (!length) throw std::runtime_error("no zip end record in " + archivePath.filename().string());
    zip_error_t zipError;
    zip_error_init(&zipError);
    // Limiting the source to the found length hides trailing padding from libzip, which would
    // otherwise take those bytes for part of the archive.
    zip_source_t* source = zip_source_file_create(archivePath.c_str(), 0, static_cast<zip_int64_t>(*length), &zipError);
    std::unique_ptr<zip_t, ArchiveCloser> archive(source ? zip_open_from_source(source, ZIP_RDONLY, &zipError) : nullptr);
    if (!archive) {
        // An opened archive owns its source and frees it on closing; after a failed open the
        // source still belongs to this function.
        if (source) zip_source_free(source);
        // The text is copied before zip_error_fini, since the string from zip_error_strerror
        // belongs to the error object.
        const std::string message =
            "cannot open zip archive " + archivePath.filename().string() + ": " + zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        throw std::runtime_error(message);
    }
    zip_error_fini(&zipError);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::vector<std::uint64_t> sizes;
    std::uint64_t total = 0;
    for (zip_int64_t index = 0; index < count; ++index) {
        sizes.push_back(DeclaredSize(archive.get(), static_cast<zip_uint64_t>(index)));
        // The sum sticks at the maximum instead of wrapping round, so huge declared sizes cannot
        // add up to a small total that passes the room check.
        total = sizes.back() > UINT64_MAX - total ? UINT64_MAX : total + sizes.back();
    }
    if (const std::uint64_t room = BytesAboveStorageReserve(); total > room)
        RefuseArchive("refused zip archive " + archivePath.filename().string() + ": it unpacks to " +
                      std::to_string(total) + " bytes, the storage reserve leaves " + std::to_string(room));
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* entryName = zip_get_name(archive.get(), static_cast<zip_uint64_t>(index), 0);
        if (entryName == nullptr)
            throw std::runtime_error(std::string("zip entry unnamed: ") + zip_strerror(archive.get()));
        const std::string name = entryName;
        const auto relative = RelativeInside(name);
        // Tested on the raw name, because RelativeInside has already dropped any leading
        // separator. A colon is refused anywhere in the name, which covers drive forms such as
        // "C:/x".
        const bool absolute = name.starts_with('/') || name.starts_with('\\') || name.find(':') != std::string::npos;
        if (!relative || absolute || IsLinkEntry(archive.get(), static_cast<zip_uint64_t>(index))) {
            RefuseArchive("refused zip entry \"" + name + "\": it would land outside the package folder");
        }
        // A name such as "./" stands for the target folder, which already exists.
        if (relative->empty()) continue;
        const fs::path destination = target / *relative;
        if (name.ends_with('/') || name.ends_with('\\')) {
            fs::create_directories(destination);
            continue;
        }
        // Archives need not list a folder before the files in it, or at all.
        fs::create_directories(destination.parent_path());
        ExtractEntry(archive.get(), static_cast<zip_uint64_t>(index), destination,
                     sizes[static_cast<std::size_t>(index)]);
        if (modes == EntryModes::Installed)
            fs::permissions(destination, InstalledFileMode(DeclaredMode(archive.get(), static_cast<zip_uint64_t>(index))));
    }
    if (modes == EntryModes::Installed) SetInstalledFolderModes(target);
}

}  // namespace

void ExtractArchiveInto(const fs::path& archive, const fs::path& target, EntryModes modes) {
    try {
        // The old folder goes before the archive is even opened, so a broken archive also costs
        // the previous content. This also means that the archive must not lie inside target, and
        // that the old files are gone by the time the free room is measured.
        fs::remove_all(target);
        fs::create_directories(target);
        ExtractArchive(archive, target, modes);
    } catch (...) {
        std::error_code ignored;
        // The error code overload keeps a failed clean-up from replacing the exception that is
        // about to be rethrown.
        fs::remove_all(target, ignored);
        throw;
    }
}

bool IsSafeName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

fs::path LocalFolder() { return EnsureFolder(platform::AppContext::Current().Paths().localFolder); }

fs::path TemporaryFolder() { return EnsureFolder(platform::AppContext::Current().Paths().root / "Temp"); }

fs::path LocalFilePath(const std::string& fileName, const std::string& folderName) {
    RequireSafeName(fileName, "file");
    return FolderPath(folderName) / fileName;
}

std::optional<std::string> ReadTextFile(const std::string& fileName, const std::string& folderName) {
    const fs::path file = LocalFilePath(fileName, folderName);
    EnsureFolder(file.parent_path());
    if (!fs::exists(file)) return std::nullopt;
    return ReadWholeFile(file);
}

bool IsBlankText(std::string_view text) {
    // The parameter is unsigned char because std::isspace is undefined for negative values, which
    // bytes of UTF-8 text can be where char is signed.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

fs::path PackageFilePath(const std::string& filePath) {
    const std::string_view address = filePath;
    if (!address.starts_with(kPackageScheme) || !address.substr(kPackageScheme.size()).starts_with(kPackageAssets))
        throw std::invalid_argument("not a packaged asset address: " + filePath);
    const auto relative = RelativeInside(std::string(address.substr(kPackageScheme.size() + kPackageAssets.size())));
    if (!relative || relative->empty())
        throw std::invalid_argument("packaged asset address leaves the assets: " + filePath);
    return platform::AppContext::Current().Paths().assetsFolder / *relative;
}

std::string ReadPackageTextFile(const std::string& filePath) { return ReadWholeFile(PackageFilePath(filePath)); }

bool SaveStringToTextFile(const std::string& text, const std::string& fileName, const std::string& folderName) {
    try {
        const fs::path file = LocalFilePath(fileName, folderName);
        EnsureFolder(file.parent_path());
        WriteFileAtomically(file, text);
        return true;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.SaveStringToTextFile, fileName: " + fileName);
        return false;
    }
}

bool SaveStringToTextFileWithRetry(const std::string& text, const std::string& fileName,
                                   const std::string& folderName) {
    // The second call runs only when the first returned false. It repeats the whole save, so a
    // refused name simply fails twice.
    return SaveStringToTextFile(text, fileName, folderName) || SaveStringToTextFile(text, fileName, folderName);
}

bool AddFileToLocal(const std::string& fileName) {
    try {
        const fs::path file = LocalFilePath(fileName, {});
        // O_EXCL makes the existence test and the creation one step, so an existing file is never
        // opened or emptied. EEXIST then counts as success, also when the existing item is a
        // folder.
        const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (descriptor >= 0) return ::close(descriptor) == 0;
        return errno == EEXIST;
    } catch (const std::exception&) {
        return false;
    }
}

void DeleteFile(const std::string& fileName, const std::string& folderName) {
    try {
        const fs::path file = LocalFilePath(fileName, folderName);
        if (!folderName.empty() && !fs::exists(file.parent_path())) return;
        if (!fs::exists(file)) return;
        // Without this test fs::remove would silently delete a folder that happens to be empty.
        if (fs::is_directory(file)) throw std::runtime_error("\"" + fileName + "\" is a folder, not a file");
        fs::remove(file);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.DeleteFile, File name: " + fileName);
    }
}

bool DeleteSelectedItem(const std::string& itemName) {
    try {
        std::error_code error;
        // Removing something that does not exist is no error for remove_all, which is why a
        // missing item gives true.
        fs::remove_all(LocalFilePath(itemName, {}), error);
        return !error;
    } catch (const std::exception&) {
        return false;
    }
}

bool DeleteZevazSchedule() { return DeleteSelectedItem(LumConstants::AD_SCHEDULER_FOLDER_NAME); }

bool DeleteZevazScheduleWithRetry() { return DeleteZevazSchedule() || DeleteZevazSchedule(); }

void DeleteExtraFiles(const fs::path& folder, const std::vector<std::string>& itemList) {
    // Collected first and deleted afterwards, since changing a folder while iterating over it
    // leaves open which entries the iterator still reports. An empty itemList empties the folder.
    std::vector<fs::path> extra;
    for (const auto& item : fs::directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        if (std::find(itemList.begin(), itemList.end(), name) == itemList.end()) extra.push_back(item.path());
    }
    for (const auto& item : extra) fs::remove_all(item);
}

bool MoveFile(const std::string& fileName, const std::string& folderName, const std::string& destinationfolderName) {
    try {
        const fs::path source = LocalFilePath(fileName, folderName);
        const fs::path destination = LocalFilePath(fileName, destinationfolderName);
        // Done before the source is tested, so a call that returns false can still leave a new,
        // empty destination folder.
        EnsureFolder(destination.parent_path());
        if (!fs::is_regular_file(source)) return false;
        std::error_code error;
        fs::rename(source, destination, error);
        return !error;
    } catch (const std::exception&) {
        return false;
    }
}

void ClearAppData(const std::string& itemName) {
    try {
        // A blank name selects everything, so callers must not pass on a name that may be blank
        // when they mean one item. Other names are only compared with existing entries and never
        // joined to a path, so "../x" matches nothing.
        const bool everything = IsBlankText(itemName);
        std::vector<fs::path> doomed;
        for (const auto& item : fs::directory_iterator(LocalFolder()))
            if (everything || item.path().filename().string() == itemName) doomed.push_back(item.path());
        for (const auto& item : doomed) fs::remove_all(item);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.ClearAppData");
    }
}

void ClearContentData() {
    try {
        const fs::path content = LocalFolder() / LumConstants::CONTENT_FOLDER_NAME;
        if (!fs::exists(content))
            throw std::runtime_error(std::string("the folder \"") + LumConstants::CONTENT_FOLDER_NAME +
                                     "\" does not exist");
        fs::remove_all(content);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.ClearContentData");
    }
}

void ClearAppDataAndSettings(bool restoreCustomer) {
    // Handles its own failures, so the settings are wiped even when some files could not be
    // deleted.
    ClearAppData();
    const OptionalSetting customerCode = SettingsHelper::ReadSetting(LumConstants::SETTING_CUSTOMER_CODE, true);
    // The customer id is kept only together with a customer code; when the code is blank, the id
    // is dropped even with restoreCustomer.
    const OptionalSetting customerId = IsBlankText(platform::ToText(customerCode))
                                           ? std::nullopt
                                           : SettingsHelper::ReadSetting(LumConstants::CLIENT_CUSTOMER_ID, false);
    const OptionalSetting deviceIdentifier =
        SettingsHelper::ReadSetting(LumConstants::CLIENT_GENERATED_DEVICE_IDENTIFIER, false);

    // Everything to be restored must have been read by now: from here until the restore calls
    // those values exist only in the local variables.
    ClearSettings();

    const auto restore = [](const char* key, const OptionalSetting& value, bool isEditable) {
        // A setting that had no value is not written back. The flag given to each restore call
        // below has to equal the one its value was read with above.
        if (const auto scalar = platform::ToScalar(value)) SettingsHelper::AddSetting(key, *scalar, isEditable);
    };
    restore(LumConstants::CLIENT_GENERATED_DEVICE_IDENTIFIER, deviceIdentifier, false);
    if (restoreCustomer) {
        restore(LumConstants::SETTING_CUSTOMER_CODE, customerCode, true);
        restore(LumConstants::CLIENT_CUSTOMER_ID, customerId, false);
    }
}

std::optional<fs::path> GetStorageFolder(const std::string& folderName) {
    try {
        RequireSafeName(folderName, "folder");
        const fs::path folder = TemporaryFolder() / folderName;
        if (!fs::is_directory(folder)) return std::nullopt;
        return folder;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> GetStorageFile(const std::string& fileName, const std::string& folderPath) {
    try {
        RequireSafeName(fileName, "file");
        const auto relative = RelativeInside(folderPath);
        if (!relative) return std::nullopt;
        // An empty folderPath means the temporary folder itself, and a leading separator makes no
        // difference: "\\a\\b" with "t.json" reads "Temp/a/b/t.json".
        const fs::path file = TemporaryFolder() / *relative / fileName;
        if (!fs::is_regular_file(file)) return std::nullopt;
        return ReadWholeFile(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ClearTempFolderStorage() {
    try {
        const fs::path temporary = TemporaryFolder();
        std::vector<fs::path> folders;
        std::vector<fs::path> files;
        // A link to a folder is sorted with the files, so that only the link is removed. Both
        // lists are complete before the first deletion, which keeps the iterator away from a
        // changing folder.
        for (const auto& item : fs::directory_iterator(temporary))
            (item.is_directory() && !item.is_symlink() ? folders : files).push_back(item.path());
        for (const auto& folder : folders) fs::remove_all(folder);
        for (const auto& file : files) fs::remove(file);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.ClearTempFolderStorage");
    }
}

void WriteTextInMyDocument(const std::string& fileName, const std::string& content) {
    try {
        RequireSafeName(fileName, "file");
        const fs::path documents = EnsureFolder(platform::AppContext::Current().Paths().documentsFolder);
        WriteFileAtomically(documents / fileName, content);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.WriteTextInMyDocument");
    }
}

bool GetUnZippedFile(const std::string& packageZipName) {
    try {
        // The package folder is replaced even when the archive turns out to be unusable, so after
        // false an earlier package is gone as well. The archive itself stays in the local folder.
        ExtractArchiveInto(LocalFilePath(packageZipName, {}), LocalFolder() / LumConstants::UPGRADE_PACKAGE,
                           EntryModes::Installed);
        return true;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "APIHelper.GetUnZippedFile");
        return false;
    }
}

}  // namespace lumora::LumUtility

/*
 * Stores each setting as one SQLite row of key, kind number and value, so that a value reads back
 * with the type it was written with. Operations on the data hold the mutex and prepare their
 * statements afresh on the one shared connection. Those that read before they write run in an
 * IMMEDIATE transaction, which takes the database's write lock at the start and so keeps other
 * processes from writing between the two steps. The constructor opens the file and, when SQLite
 * reports it corrupt, moves it aside and begins an empty one.
 */
#include "platform/SettingsContainer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/DiagnosticLog.h"

namespace lumora::platform {

namespace {

// How long SQLite keeps retrying while another connection holds a lock, before the call fails as
// busy: 30 seconds.
constexpr int kBusyTimeoutMs = 30000;

// The numbers are stored in the rows and inside composite JSON, so renumbering them would make
// existing values read back as another type.
enum class Kind : int { Text = 0, Int32 = 1, Double = 2, Boolean = 3, Composite = 4 };

void RequireKey(const std::string& key) {
    if (key.empty()) throw std::invalid_argument("key");
}

// An entry becomes an array of kind and value: the integer 5 gives [1,5] and the text "5" gives
// [0,"5"]. The kind keeps the exact type, which a bare JSON number would not tell.
nlohmann::json ScalarToJson(const SettingScalar& scalar) {
    return std::visit(
        [](const auto& held) -> nlohmann::json {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::string>) return {static_cast<int>(Kind::Text), held};
            if constexpr (std::is_same_v<Held, std::int32_t>) return {static_cast<int>(Kind::Int32), held};
            if constexpr (std::is_same_v<Held, double>) return {static_cast<int>(Kind::Double), held};
            if constexpr (std::is_same_v<Held, bool>) return {static_cast<int>(Kind::Boolean), held};
        },
        scalar);
}

SettingScalar ScalarFromJson(const nlohmann::json& entry) {
    switch (static_cast<Kind>(entry.at(0).get<int>())) {
        case Kind::Text: return entry.at(1).get<std::string>();
        case Kind::Int32: return entry.at(1).get<std::int32_t>();
        case Kind::Double: return entry.at(1).get<double>();
        case Kind::Boolean: return entry.at(1).get<bool>();
        // Composite lands here too, since an entry cannot hold another map.
        default: throw std::runtime_error("unknown entry kind in a composite setting");
    }
}

std::string CompositeToText(const SettingComposite& composite) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, scalar] : composite) object[key] = ScalarToJson(scalar);
    return object.dump();
}

SettingComposite CompositeFromText(const std::string& text) {
    SettingComposite composite;
    const auto object = nlohmann::json::parse(text);
    for (const auto& [key, entry] : object.items()) composite.emplace(key, ScalarFromJson(entry));
    return composite;
}

OptionalSetting ReadRow(SQLite::Statement& query) {
    const auto kind = static_cast<Kind>(query.getColumn(0).getInt());
    const SQLite::Column value = query.getColumn(1);
    switch (kind) {
        case Kind::Text: return SettingValue{value.getString()};
        case Kind::Int32: return SettingValue{static_cast<std::int32_t>(value.getInt())};
        case Kind::Double: return SettingValue{value.getDouble()};
        case Kind::Boolean: return SettingValue{value.getInt() != 0};
        case Kind::Composite: return SettingValue{CompositeFromText(value.getString())};
    }
    throw std::runtime_error("unknown setting kind");
}

void BindValue(SQLite::Statement& statement, const SettingValue& value) {
    std::visit(
        [&statement](const auto& held) {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::string>) {
                statement.bind(2, static_cast<int>(Kind::Text));
                statement.bind(3, held);
            } else if constexpr (std::is_same_v<Held, std::int32_t>) {
                statement.bind(2, static_cast<int>(Kind::Int32));
                statement.bind(3, held);
            } else if constexpr (std::is_same_v<Held, double>) {
                statement.bind(2, static_cast<int>(Kind::Double));
                statement.bind(3, held);
            } else if constexpr (std::is_same_v<Held, bool>) {
                statement.bind(2, static_cast<int>(Kind::Boolean));
                statement.bind(3, held ? 1 : 0);
            } else {
                statement.bind(2, static_cast<int>(Kind::Composite));
                statement.bind(3, CompositeToText(held));
            }
        },
        value);
}

OptionalSetting Select(SQLite::Database& database, const std::string& key) {
    SQLite::Statement query(database, "SELECT kind, value FROM settings WHERE key = ?");
    query.bind(1, key);
    if (!query.executeStep()) return std::nullopt;
    return ReadRow(query);
}

void Upsert(SQLite::Database& database, const std::string& key, const SettingValue& value) {
    SQLite::Statement statement(database,
                                "INSERT INTO settings (key, kind, value) VALUES (?, ?, ?) "
                                "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    statement.bind(1, key);
    BindValue(statement, value);
    statement.exec();
}

// Creates the file owner-only before SQLite opens it; its journal files take the same mode.
void PrepareOwnerOnlyFile(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    // Without O_TRUNC an existing store keeps its contents. The mode given here applies only to a
    // newly created file, so the fchmod below requests it for one that was already there.
    const int descriptor = ::open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor < 0) throw std::runtime_error("cannot create the settings store " + file.string());
    ::fchmod(descriptor, 0600);
    ::close(descriptor);
}

bool IsCorruption(const SQLite::Exception& error) {
    // The low byte is SQLite's primary code; extended codes carry detail in the higher bits and
    // would not compare equal without the mask.
    const int code = error.getErrorCode() & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

}  // namespace

SettingsContainer::SettingsContainer(std::filesystem::path file) : file_(std::move(file)) {
    try {
        Open();
    } catch (const SQLite::Exception& error) {
        // Other failures, such as a busy database, do not show that the data is damaged, so the
        // file stays in place and the caller gets the error.
        if (!IsCorruption(error)) throw;
        // Closes the connection, if one was opened, before its file is renamed.
        database_.reset();
        const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
        auto aside = file_;
        aside += ".corrupt-" + std::to_string(stamp);
        WriteDiagnostic("settings store " + file_.string() + " is unreadable (" + error.what() + "); kept as " +
                        aside.string() + " and started afresh");
        std::filesystem::rename(file_, aside);
        // These belong to the database just moved aside and must not lie beside the new file under
        // the names SQLite would look for. Removing an absent one does nothing.
        for (const char* suffix : {"-wal", "-shm"}) {
            auto journal = file_;
            journal += suffix;
            std::filesystem::remove(journal);
        }
        Open();
    }
}

SettingsContainer::~SettingsContainer() = default;

void SettingsContainer::Open() {
    PrepareOwnerOnlyFile(file_);
    database_ = std::make_unique<SQLite::Database>(file_.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                                   kBusyTimeoutMs);
    database_->exec("PRAGMA journal_mode = WAL");
    // In WAL mode FULL syncs the log at every commit; NORMAL could lose the latest commits on a
    // power failure.
    database_->exec("PRAGMA synchronous = FULL");
    // The value column has no declared type, so SQLite stores what is bound without converting it:
    // the text "12" stays text.
    database_->exec(
        "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)");
    // SQLite reads pages only when it needs them. Counting makes it visit the stored entries, so
    // damage it meets throws here, while the constructor can still start afresh.
    database_->exec("SELECT count(*) FROM settings");
}

OptionalSetting SettingsContainer::Get(const std::string& key) const {
    RequireKey(key);
    std::lock_guard lock(mutex_);
    return Select(*database_, key);
}

void SettingsContainer::Set(const std::string& key, const SettingValue& value) {
    RequireKey(key);
    std::lock_guard lock(mutex_);
    Upsert(*database_, key, value);
}

bool SettingsContainer::Remove(const std::string& key) {
    RequireKey(key);
    std::lock_guard lock(mutex_);
    SQLite::Statement statement(*database_, "DELETE FROM settings WHERE key = ?");
    statement.bind(1, key);
    return statement.exec() > 0;
}

std::vector<std::string> SettingsContainer::Keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    SQLite::Statement query(*database_, "SELECT key FROM settings ORDER BY key");
    while (query.executeStep()) keys.push_back(query.getColumn(0).getString());
    return keys;
}

void SettingsContainer::RemoveAllExcept(const std::set<std::string>& kept) {
    std::lock_guard lock(mutex_);
    SQLite::Transaction transaction(*database_, SQLite::TransactionBehavior::IMMEDIATE);
    // Keys are gathered first and deleted once the query is gone, so no row is removed from a
    // table still being walked.
    std::vector<std::string> doomed;
    {
        SQLite::Statement query(*database_, "SELECT key FROM settings");
        while (query.executeStep()) {
            std::string key = query.getColumn(0).getString();
            if (!kept.contains(key)) doomed.push_back(std::move(key));
        }
    }
    SQLite::Statement statement(*database_, "DELETE FROM settings WHERE key = ?");
    for (const auto& key : doomed) {
        statement.bind(1, key);
        statement.exec();
        // A statement that has run must be reset before the next key can be bound to it.
        statement.reset();
    }
    transaction.commit();
}

SettingComposite SettingsContainer::GetComposite(const std::string& key) {
    // The empty change still stores an absent composite, so even this read takes the write lock.
    return UpdateComposite(key, [](SettingComposite&) {});
}

SettingComposite SettingsContainer::UpdateComposite(const std::string& key,
                                                    const std::function<void(SettingComposite&)>& change) {
    RequireKey(key);
    std::lock_guard lock(mutex_);
    SQLite::Transaction transaction(*database_, SQLite::TransactionBehavior::IMMEDIATE);
    const OptionalSetting stored = Select(*database_, key);
    SettingComposite composite = stored ? std::get<SettingComposite>(*stored) : SettingComposite{};
    const SettingComposite before = composite;
    // Runs with the mutex held and the transaction open. It must not call back into this
    // container, whose mutex is not recursive; if it throws, the transaction rolls back and the
    // stored value stays as it was.
    change(composite);
    // An unchanged composite is not written again, but an absent one is stored even when it stays
    // empty.
    if (!stored || composite != before) Upsert(*database_, key, composite);
    transaction.commit();
    return composite;
}

}  // namespace lumora::platform

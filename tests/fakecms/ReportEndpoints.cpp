/*
 * Accepts the reports a device posts, answering each listed path with a success envelope whose
 * result is null, and lets a test read back what arrived. Failures are laid over these replies as
 * server faults, so removing the faults restores the normal answers.
 */
#include "fakecms/ReportEndpoints.h"

#include <zip.h>

#include <chrono>
#include <stdexcept>

namespace lumora::fakecms {

ReportEndpoints::ReportEndpoints(FakeCmsServer& server) : server_(server) {
    for (const std::string& path : Paths())
        server_.SetReply("POST", path, Reply::Json(Reply::Envelope(nullptr)), Access::Device);
}

const std::vector<std::string>& ReportEndpoints::Paths() {
    static const std::vector<std::string> paths{
        "/panel/v2/status",         "/device/error",
        "/dataCollection/v2",       "/analytics/content-playback",
        "/analytics/tpa-playback",  "/analytics/content-playback/error",
        "/device-logs",             "/device-snapshots",
        "/device-snapshots/now/upload", "/device-snapshots/now/error",
        "/dataCollection/v2/config/all", "/dataCollection",
        "/panel/status",            "/analytics/content-playback/v2"};
    return paths;
}

void ReportEndpoints::AnswerWith(const std::string& path, int status) {
    server_.Fail("POST", path, Fault::Status(status));
}

void ReportEndpoints::Silence(const std::string& path) {
    server_.Fail("POST", path, Fault::Delay(std::chrono::hours{1}));
}

// Clears the whole server's faults, including ones set outside this class.
void ReportEndpoints::AnswerAll() { server_.ClearFaults(); }

// Requests that met a fault are recorded too and appear here. A form-data request has an empty
// body, so its content is reached through FormPart instead.
std::vector<json::Json> ReportEndpoints::JsonBodies(const std::string& path) const {
    std::vector<json::Json> bodies;
    for (const RecordedRequest& request : server_.RequestsTo(path)) bodies.push_back(json::Json::parse(request.body));
    return bodies;
}

// The result refers into request, which must outlive it; of equal names the first wins.
const RecordedFormPart& ReportEndpoints::FormPart(const RecordedRequest& request, const std::string& name) {
    for (const RecordedFormPart& part : request.formParts)
        if (part.name == name) return part;
    throw std::out_of_range("no form part " + name);
}

std::map<std::string, ArchiveEntry> ReportEndpoints::ArchiveEntries(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves bytes owned by the caller, so the buffer has to live until zip_close.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    std::map<std::string, ArchiveEntry> entries;
    if (archive == nullptr) {
        const std::string reason = zip_error_strerror(&error);
        // A failed open does not take over the source, so it is freed here; after a successful one
        // the archive owns it.
        zip_source_free(source);
        throw std::runtime_error("no zip archive: " + reason);
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        std::string content(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, content.data(), stat.size);
        zip_fclose(file);
        // The second field tells whether the entry was stored uncompressed. A repeated name
        // overwrites the earlier entry.
        entries[stat.name] = {content, stat.comp_method == ZIP_CM_STORE};
    }
    zip_close(archive);
    return entries;
}

}  // namespace lumora::fakecms

#pragma once

#include <map>
#include <string>
#include <vector>

#include "fakecms/FakeCmsServer.h"
#include "foundation/JsonRecord.h"

namespace lumora::fakecms {

// One entry of an uploaded zip archive.
struct ArchiveEntry {
    std::string content;
    // Stored without compression.
    bool stored = false;
};

// The report uploads of the fake server, with the device token: every report path of the current
// and of earlier versions answers 200 with an envelope and records its body (the server records
// every request); an answer of 201, 204, 500 or none at all is set per path on demand.
class ReportEndpoints {
public:
    explicit ReportEndpoints(FakeCmsServer& server);

    // Requests to path are answered with status (an error envelope) from now on.
    void AnswerWith(const std::string& path, int status);
    // Requests to path get no answer until the client gives up.
    void Silence(const std::string& path);
    // Every path answers 200 again.
    void AnswerAll();

    // The JSON bodies posted to path, in order.
    std::vector<json::Json> JsonBodies(const std::string& path) const;
    // The form part of that name of a request; throws std::out_of_range when it has none.
    static const RecordedFormPart& FormPart(const RecordedRequest& request, const std::string& name);
    // The entries of a zip archive by name; throws std::runtime_error when it is no archive.
    static std::map<std::string, ArchiveEntry> ArchiveEntries(const std::string& bytes);

    static const std::vector<std::string>& Paths();

private:
    FakeCmsServer& server_;
};

}  // namespace lumora::fakecms

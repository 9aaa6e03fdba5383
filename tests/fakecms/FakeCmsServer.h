#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/JsonRecord.h"

namespace lumora::fakecms {

// One part of a form-data body.
struct RecordedFormPart {
    std::string name;
    // Empty for a text part.
    std::string filename;
    // The part's media type; empty when it declared none.
    std::string contentType;
    std::string content;
};

// One request as the server received it.
struct RecordedRequest {
    std::string method;
    // Decoded path, without query.
    std::string path;
    // The request target as sent: path and query, still escaped.
    std::string target;
    // Decoded query values, in the order sent.
    std::vector<std::pair<std::string, std::string>> query;
    // Headers in the order sent.
    std::vector<std::pair<std::string, std::string>> headers;
    // The body as sent; empty for a form-data body, which is split into formParts instead.
    std::string body;
    // The parts of a "multipart/form-data" body, in the order sent.
    std::vector<RecordedFormPart> formParts;
    // The groups the path pattern captured.
    std::vector<std::string> pathGroups;

    // The first value of that header (any letter case) or query key; empty when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
    std::string QueryValue(const std::string& key) const;
};

// An answer of a handler.
struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;

    // JSON body.
    static Reply Json(const json::Json& body, int status = 200);
    // The server's envelope: "code", "name", "message", "result" and, when given, "pagination".
    static json::Json Envelope(const json::Json& result, int code = 200, const std::string& message = "Success",
                               const std::optional<json::Json>& pagination = std::nullopt);
    // An error envelope with status and code alike and a null result.
    static Reply Error(int status, const std::string& message);
};

// A misbehaviour of the server for requests to a path.
struct Fault {
    // Answer with this status (an error envelope unless body is given).
    std::optional<int> status;
    // Raw body (with contentType) instead of the handler's.
    std::optional<std::string> body;
    std::string contentType = "application/json";
    // Wait this long before answering (cut short when the server stops).
    std::chrono::milliseconds delay{0};
    // Send only this many bytes of the body (the full length announced), then close the connection.
    std::optional<std::size_t> truncateAfter;
    // Send this many bytes of the body, then send nothing more until the client gives up or the
    // server stops.
    std::optional<std::size_t> stallAfter;
    // Answer 200 with text that is not valid JSON.
    bool malformedJson = false;
    // How many requests it applies to; -1: every one.
    int times = -1;

    static Fault Status(int status, int times = -1);
    static Fault Delay(std::chrono::milliseconds delay, int times = -1);
};

// Whether a handler needs the device's bearer token.
enum class Access { Open, Device };

// The device the server knows.
struct FakeDevice {
    std::int32_t deviceId = 101;
    std::int32_t customerId = 7;
    std::string deviceName = "Lobby screen";
    std::optional<std::int32_t> deviceGroupId = 3;
    // When set, every login is refused with 401 and this code (an UnAuthorizedErrorCode value).
    std::optional<std::int32_t> refusalCode;
};

// A content-management server for tests, in process on a loopback port, over HTTP or HTTPS
// (a throw-away self-signed certificate for 127.0.0.1). Every request is recorded. It answers
// "/api-version" and "/device/login" by itself; tests add handlers, canned answers, files and
// faults. Handlers registered later take precedence; unknown paths answer 404 with an error
// envelope. Any thread may configure it while it runs.
class FakeCmsServer {
public:
    enum class Scheme { Http, Https };
    using Handler = std::function<Reply(const RecordedRequest&)>;

    // Port 0 takes a free port.
    explicit FakeCmsServer(Scheme scheme = Scheme::Http, int port = 0);
    ~FakeCmsServer();
    FakeCmsServer(const FakeCmsServer&) = delete;
    FakeCmsServer& operator=(const FakeCmsServer&) = delete;

    // "http://127.0.0.1:<port>" (or https).
    std::string BaseUrl() const;
    // "127.0.0.1:<port>", as a technician types a local server address.
    std::string HostAndPort() const;
    int Port() const;
    // The PEM certificate of an HTTPS server (empty for HTTP).
    std::string CertificateFile() const;

    // pathPattern is a regular expression matched against the whole decoded path.
    void Handle(const std::string& method, const std::string& pathPattern, Handler handler,
                Access access = Access::Open);
    // The same answer for every request.
    void SetReply(const std::string& method, const std::string& pathPattern, Reply reply, Access access = Access::Open);
    // GET of path serves bytes, with byte ranges ("Range") honoured.
    void ServeFile(const std::string& path, std::string bytes);
    // Requests of method (empty: any) to paths matching pathPattern misbehave; later faults first.
    void Fail(const std::string& method, const std::string& pathPattern, Fault fault);
    void ClearFaults();
    // While away every request is answered 503, as by a gateway whose server is down, before any
    // fault or handler; requests are still recorded.
    void SetAway(bool away);

    void SetDevice(FakeDevice device);
    FakeDevice Device() const;
    // The token of the last accepted login; the only one Access::Device handlers accept.
    std::string CurrentToken() const;
    // Makes token the one that handlers accept, as if a login had issued it.
    void SetCurrentToken(std::string token);

    std::vector<RecordedRequest> Requests() const;
    // The requests whose path equals path.
    std::vector<RecordedRequest> RequestsTo(const std::string& path) const;
    void ClearRequests();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumora::fakecms

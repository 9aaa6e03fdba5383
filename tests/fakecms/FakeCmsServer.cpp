/*
 * Runs a real HTTP or HTTPS server on the loopback address and answers from routes and faults that
 * a test sets while it runs. The library hands requests to Dispatch through catch-all handlers;
 * each is recorded first, then meets the away state, then a matching fault, and last the newest
 * matching route. Logging in issues the token that device routes ask for. The test's thread and
 * the library's threads share routes, faults, requests, device and token under one mutex, which is
 * not held while a route's handler runs, since handlers call back into the server.
 */
#include "fakecms/FakeCmsServer.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <thread>

#include "fakecms/TestCertificate.h"
#include "foundation/DeviceRecords.h"

namespace lumora::fakecms {

namespace {

// Compares header names, which HTTP treats without regard to case. The casts are needed because
// std::tolower is undefined for negative char values.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The first match wins when a name occurs several times. A missing name and an empty value both
// give an empty string; for headers, HasHeader tells them apart.
std::string FirstValue(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& name,
                       bool ignoreCase) {
    for (const auto& [key, value] : pairs)
        if (ignoreCase ? SameName(key, name) : key == name) return value;
    return {};
}

}  // namespace

std::string RecordedRequest::Header(const std::string& name) const { return FirstValue(headers, name, true); }

bool RecordedRequest::HasHeader(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& pair) { return SameName(pair.first, name); });
}

std::string RecordedRequest::QueryValue(const std::string& key) const { return FirstValue(query, key, false); }

Reply Reply::Json(const json::Json& body, int status) { return Reply{status, body.dump(), "application/json", {}}; }

// The frame around a JSON result. "name" follows from the code, "OK" for 200 and "ERROR" for
// anything else, and "pagination" is left out unless given, whereas an empty result stays in as
// null.
json::Json Reply::Envelope(const json::Json& result, int code, const std::string& message,
                           const std::optional<json::Json>& pagination) {
    json::Json envelope = json::Json::object();
    envelope["code"] = code;
    envelope["name"] = code == 200 ? "OK" : "ERROR";
    envelope["message"] = message;
    envelope["result"] = result;
    if (pagination) envelope["pagination"] = *pagination;
    return envelope;
}

Reply Reply::Error(int status, const std::string& message) { return Json(Envelope(nullptr, status, message), status); }

Fault Fault::Status(int status, int times) {
    Fault fault;
    fault.status = status;
    fault.times = times;
    return fault;
}

// Sets no status or body, so the request gets its usual answer, only later.
Fault Fault::Delay(std::chrono::milliseconds delay, int times) {
    Fault fault;
    fault.delay = delay;
    fault.times = times;
    return fault;
}

// Owns the library's server, its thread and the shared state. FakeCmsServer's methods lock mutex_
// and work on the public members directly.
class FakeCmsServer::Impl {
public:
    struct Route {
        std::string method;
        std::regex pattern;
        Handler handler;
        Access access;
    };
    struct FaultEntry {
        std::string method;
        std::regex pattern;
        Fault fault;
        // Requests still to be hit: 0 means used up, a negative number means no limit.
        int remaining;
    };

    Impl(Scheme scheme, int port) : scheme_(scheme) {
        if (scheme == Scheme::Https) {
            // Made before the server, whose constructor takes the paths of the certificate and key
            // files.
            certificate_ = std::make_unique<TestCertificate>();
            server_ = std::make_unique<httplib::SSLServer>(certificate_->CertificateFile().c_str(),
                                                           certificate_->KeyFile().c_str());
        } else {
            server_ = std::make_unique<httplib::Server>();
        }
        if (!server_->is_valid()) throw std::runtime_error("fake server: cannot set up the server");
        server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Dispatch(request, response, Record(request, nullptr));
        });
        // Methods with a body go through a content reader, so Record reads the body itself and can
        // take multipart forms apart.
        const auto withBody = [this](const httplib::Request& request, httplib::Response& response,
                                     const httplib::ContentReader& reader) {
            Dispatch(request, response, Record(request, &reader));
        };
        server_->Post(".*", withBody);
        server_->Put(".*", withBody);
        server_->Delete(".*", withBody);
        server_->Patch(".*", withBody);
        if (port == 0) {
            port_ = server_->bind_to_any_port("127.0.0.1");
        } else if (server_->bind_to_port("127.0.0.1", port)) {
            port_ = port;
        }
        // Still 0 if the wanted port could not be bound, and negative if the library found no free
        // one.
        if (port_ <= 0) throw std::runtime_error("fake server: the loopback port is not free");
        // Binding came first, so the port is known and reserved before the thread starts to
        // accept.
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // A stop before the accept loop runs would be lost.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{10};
        while (!server_->is_running()) {
            if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("fake server: did not start");
            std::this_thread::sleep_for(std::chrono::milliseconds{1});
        }
    }

    ~Impl() {
        {
            // Set under the mutex the waiting threads check it with, so that none can miss the
            // wake-up between its check and its sleep.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        server_->stop();
        // The accept loop returns after its workers are done. A worker still held in a delay or a
        // stall would block this join, hence the wake-up before it.
        thread_.join();
    }

    // Works on a request that is already recorded, so Requests also lists those that end in 503, a
    // fault, 401 or 404.
    void Dispatch(const httplib::Request& request, httplib::Response& response, RecordedRequest recorded) {
        // Checked before TakeFault, so requests during the absence do not use up a fault's count.
        if (IsAway()) {
            const Reply away = Reply::Error(503, "Service unavailable");
            response.status = away.status;
            response.set_content(away.body, away.contentType);
            return;
        }
        const std::optional<Fault> fault = TakeFault(recorded);
        // Leaves without a reply if the server stops during the delay; otherwise goes on with the
        // fault's answer or the usual one.
        if (fault && fault->delay.count() > 0 && WaitOrStop(fault->delay)) return;

        // A fault with only a delay, a cut or a stall keeps the usual answer and changes how it is
        // delivered.
        const bool faultAnswers = fault && (fault->status || fault->body || fault->malformedJson);
        Reply reply = faultAnswers ? FaultReply(*fault) : Answer(recorded);

        for (const auto& [name, value] : reply.headers) response.set_header(name, value);
        // Without an explicit status the library answers a "Range" request with 206 and the range.
        if (!(reply.status == 200 && !request.ranges.empty())) response.status = reply.status;
        // Returns early because set_content below would replace the provider that cuts or holds
        // the body.
        if (fault && (fault->truncateAfter || fault->stallAfter)) {
            SendMisbehaving(response, std::move(reply), *fault);
            return;
        }
        response.set_content(reply.body, reply.contentType);
    }

    bool IsAway() const {
        std::lock_guard lock(mutex_);
        return away_;
    }

    int Port() const { return port_; }
    Scheme GetScheme() const { return scheme_; }
    std::string CertificateFile() const { return certificate_ ? certificate_->CertificateFile().string() : ""; }

    // Guards the members from here to away_, and stopping_ as well. It is not recursive: code that
    // holds it must not call a FakeCmsServer method that locks.
    mutable std::mutex mutex_;
    // Searched from the back, so a later route for the same path replaces an earlier one without
    // removing it.
    std::vector<Route> routes_;
    std::vector<FaultEntry> faults_;
    std::vector<RecordedRequest> requests_;
    FakeDevice device_;
    std::string token_;
    int logins_ = 0;
    bool away_ = false;

private:
    static void ReadBody(const httplib::Request& request, const httplib::ContentReader& reader,
                         RecordedRequest& recorded) {
        const auto append = [](std::string& to) {
            return [&to](const char* data, std::size_t length) {
                to.append(data, length);
                return true;
            };
        };
        if (!request.is_multipart_form_data()) {
            reader(append(recorded.body));
            return;
        }
        // For a multipart form the first callback opens a part and the second adds to the one
        // opened last, since content may come in several pieces. The record's body stays empty.
        reader(
            [&](const httplib::MultipartFormData& part) {
                recorded.formParts.push_back({part.name, part.filename, part.content_type, {}});
                return true;
            },
            [&](const char* data, std::size_t length) {
                recorded.formParts.back().content.append(data, length);
                return true;
            });
    }

    RecordedRequest Record(const httplib::Request& request, const httplib::ContentReader* reader) {
        RecordedRequest recorded;
        recorded.method = request.method;
        recorded.path = request.path;
        recorded.target = request.target;
        if (reader != nullptr) ReadBody(request, *reader, recorded);
        // In the order of the library's multimap, sorted by key, not in the order sent.
        for (const auto& [key, value] : request.params) recorded.query.emplace_back(key, value);
        for (const auto& [name, value] : request.headers) {
            // Added by the library, not sent.
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
                continue;
            recorded.headers.emplace_back(name, value);
        }
        std::lock_guard lock(mutex_);
        // Stores a copy; the path groups that Answer adds later go to the returned record and do
        // not show up in Requests.
        requests_.push_back(recorded);
        return recorded;
    }

    // Takes the newest fault that matches and counts it down. With Status(503, 2) two matching
    // requests fail, and the third falls through to an older fault or the usual answer. An empty
    // method matches any method.
    std::optional<Fault> TakeFault(const RecordedRequest& request) {
        std::lock_guard lock(mutex_);
        for (auto it = faults_.rbegin(); it != faults_.rend(); ++it) {
            if (it->remaining == 0) continue;
            if (!it->method.empty() && it->method != request.method) continue;
            if (!std::regex_match(request.path, it->pattern)) continue;
            if (it->remaining > 0) --it->remaining;
            return it->fault;
        }
        return std::nullopt;
    }

    // A body of the fault's own comes first, with its status or 200. Malformed JSON, cut off in
    // the middle of a value, is sent with 200 even if a status is set.
    static Reply FaultReply(const Fault& fault) {
        if (fault.body) return Reply{fault.status.value_or(200), *fault.body, fault.contentType, {}};
        if (fault.malformedJson)
            return Reply{200, R"({"code":200,"result":{"deviceAuthToken":)", "application/json", {}};
        if (fault.status) return Reply::Error(*fault.status, "Injected failure");
        return Reply{};
    }

    // Picks the route under the lock but calls its handler after releasing it: handlers such as
    // the login's lock the same mutex again, and a slow one would otherwise hold up the other
    // requests.
    Reply Answer(RecordedRequest& request) {
        Handler handler;
        Access access = Access::Open;
        std::string token;
        {
            std::lock_guard lock(mutex_);
            for (auto it = routes_.rbegin(); it != routes_.rend() && !handler; ++it) {
                std::smatch groups;
                if (it->method != request.method || !std::regex_match(request.path, groups, it->pattern)) continue;
                // Starts at 1 because group 0 is the whole path, so pathGroups.at(0) is the first
                // parenthesis of the pattern.
                for (std::size_t i = 1; i < groups.size(); ++i) request.pathGroups.push_back(groups[i].str());
                handler = it->handler;
                access = it->access;
            }
            token = token_;
        }
        if (!handler) return Reply::Error(404, "Not found");
        // With no token issued yet, device routes refuse whatever the header says.
        if (access == Access::Device && (token.empty() || request.Header("Authorization") != "Bearer " + token))
            return Reply::Error(401, "Unauthorized");
        return handler(request);
    }

    // True when the server stops during the wait.
    bool WaitOrStop(std::chrono::milliseconds delay) {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, delay, [this] { return stopping_; });
    }

    // Announces the full length but delivers only up to the limit. With 100 bytes and
    // truncateAfter 40, the client gets 40 and then the connection ends. With stallAfter 40 it
    // gets 40 and the connection stays open until the server stops. If both are set, the smaller
    // one limits and the stall applies.
    void SendMisbehaving(httplib::Response& response, Reply reply, const Fault& fault) {
        // Shared with the provider, which the library calls after this function has returned.
        auto body = std::make_shared<std::string>(std::move(reply.body));
        const std::size_t limit =
            std::min(fault.truncateAfter.value_or(body->size()), fault.stallAfter.value_or(body->size()));
        const bool stall = fault.stallAfter.has_value();
        response.set_content_provider(
            body->size(), reply.contentType,
            [this, body, limit, stall](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                // The offset counts from the start of the whole body, also for a "Range" request:
                // a range that begins at or past the limit gets no bytes.
                if (offset < limit) {
                    const std::size_t count = std::min(length, limit - offset);
                    return sink.write(body->data() + offset, count);
                }
                if (stall) {
                    std::unique_lock lock(mutex_);
                    wake_.wait(lock, [this] { return stopping_; });
                }
                // Tells the library to give up on the response, which is what breaks the transfer
                // off.
                return false;
            });
    }

    Scheme scheme_;
    std::unique_ptr<TestCertificate> certificate_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    bool stopping_ = false;
    std::condition_variable wake_;
};

// The server is already listening when these routes are added. They are the oldest ones, so a test
// can replace them with Handle or SetReply.
FakeCmsServer::FakeCmsServer(Scheme scheme, int port) : impl_(std::make_unique<Impl>(scheme, port)) {
    Handle("GET", "/api-version", [](const RecordedRequest&) {
        return Reply::Json(Reply::Envelope(json::Json{{"version", "1.0"}}));
    });
    Handle("POST", "/device/login", [this](const RecordedRequest& request) {
        const FakeDevice device = Device();
        // Refuses with HTTP status 401 and the device's own code in the envelope, leaving the
        // current token and the login count as they are.
        if (device.refusalCode)
            return Reply::Json(Reply::Envelope(nullptr, *device.refusalCode, "Device is not allowed"), 401);
        const json::Json body = json::Json::parse(request.body, nullptr, false);
        // Qualified because inside this class plain Device names the member function.
        lumora::Device record;
        record.deviceId = device.deviceId;
        record.customerId = device.customerId;
        record.deviceGroupId = device.deviceGroupId;
        record.deviceName = device.deviceName;
        if (body.is_object() && body.contains("clientGeneratedDeviceIdentifier") &&
            body["clientGeneratedDeviceIdentifier"].is_string())
            record.clientGeneratedDeviceIdentifier = body["clientGeneratedDeviceIdentifier"].get<std::string>();
        record.panels = std::vector<PanelModel>{};
        std::string token;
        {
            std::lock_guard lock(impl_->mutex_);
            // Counted and stored under one lock, so simultaneous logins get different tokens. The
            // last one issued is the valid one: after "device-token-2", a request with
            // "device-token-1" gets 401.
            token = "device-token-" + std::to_string(++impl_->logins_);
            impl_->token_ = token;
        }
        json::Json result = json::Json::object();
        result["device"] = record;
        result["deviceAuthToken"] = token;
        return Reply::Json(Reply::Envelope(result));
    });
}

// Defined here, where Impl is complete, as the unique_ptr needs it to be.
FakeCmsServer::~FakeCmsServer() = default;

std::string FakeCmsServer::BaseUrl() const {
    return std::string(impl_->GetScheme() == Scheme::Https ? "https://" : "http://") + HostAndPort();
}

std::string FakeCmsServer::HostAndPort() const { return "127.0.0.1:" + std::to_string(impl_->Port()); }

int FakeCmsServer::Port() const { return impl_->Port(); }

std::string FakeCmsServer::CertificateFile() const { return impl_->CertificateFile(); }

void FakeCmsServer::Handle(const std::string& method, const std::string& pathPattern, Handler handler, Access access) {
    std::lock_guard lock(impl_->mutex_);
    impl_->routes_.push_back({method, std::regex(pathPattern), std::move(handler), access});
}

void FakeCmsServer::SetReply(const std::string& method, const std::string& pathPattern, Reply reply, Access access) {
    // The handler keeps the reply and returns a copy of it, so it can answer any number of
    // requests.
    Handle(
        method, pathPattern, [reply = std::move(reply)](const RecordedRequest&) { return reply; }, access);
}

void FakeCmsServer::ServeFile(const std::string& path, std::string bytes) {
    Reply reply{200, std::move(bytes), "application/octet-stream", {}};
    // Route paths are regular expressions, so special characters are escaped to match literally:
    // "/media/a+b.png" becomes "/media/a\+b\.png".
    Handle("GET", std::regex_replace(path, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"),
           [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

void FakeCmsServer::Fail(const std::string& method, const std::string& pathPattern, Fault fault) {
    std::lock_guard lock(impl_->mutex_);
    const int times = fault.times;
    // The count is kept beside the fault, so counting down leaves the fault itself unchanged.
    impl_->faults_.push_back({method, std::regex(pathPattern), std::move(fault), times});
}

void FakeCmsServer::ClearFaults() {
    std::lock_guard lock(impl_->mutex_);
    impl_->faults_.clear();
}

void FakeCmsServer::SetAway(bool away) {
    std::lock_guard lock(impl_->mutex_);
    impl_->away_ = away;
}

void FakeCmsServer::SetDevice(FakeDevice device) {
    std::lock_guard lock(impl_->mutex_);
    impl_->device_ = std::move(device);
}

FakeDevice FakeCmsServer::Device() const {
    std::lock_guard lock(impl_->mutex_);
    return impl_->device_;
}

std::string FakeCmsServer::CurrentToken() const {
    std::lock_guard lock(impl_->mutex_);
    return impl_->token_;
}

// A token other than the one a device holds makes its next request to a device route fail with
// 401, as if its login had expired.
void FakeCmsServer::SetCurrentToken(std::string token) {
    std::lock_guard lock(impl_->mutex_);
    impl_->token_ = std::move(token);
}

std::vector<RecordedRequest> FakeCmsServer::Requests() const {
    std::lock_guard lock(impl_->mutex_);
    return impl_->requests_;
}

std::vector<RecordedRequest> FakeCmsServer::RequestsTo(const std::string& path) const {
    std::vector<RecordedRequest> matching;
    // Requests returns a copy, so the records can be moved out of it and the lock is not held
    // during the search. The path is compared literally, not as a pattern.
    for (auto& request : Requests())
        if (request.path == path) matching.push_back(std::move(request));
    return matching;
}

void FakeCmsServer::ClearRequests() {
    std::lock_guard lock(impl_->mutex_);
    impl_->requests_.clear();
}

}  // namespace lumora::fakecms

#pragma once

#include <memory>

#include "fakecms/CustomerCatalog.h"
#include "fakecms/FakeCmsServer.h"

namespace lumora::fakecms {

// The schedule side of the fake server, answered from a catalog that tests may replace at any time:
// "/schedule/{device id}", "/layout/device/{id}" and "/content/{id}/{version}" (device token needed;
// unknown ids answer 404 with an error envelope), "/media/{name}" (open, byte ranges honoured) and
// the local server's "/fetch-files" (device token needed; answers the batch id it was sent).
class ScheduleEndpoints {
public:
    explicit ScheduleEndpoints(FakeCmsServer& server, CustomerCatalog catalog = {});

    void SetCatalog(CustomerCatalog catalog);
    CustomerCatalog Catalog() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace lumora::fakecms

#pragma once

#include <cstdint>
#include <vector>

#include "records/StatusRecords.h"

namespace lumora {

// The device status samples (LumDataCollection) and the daily configuration records
// (LumDataCollectionConfig). Failures reach the caller.
class DataCollectionManager {
public:
    static std::vector<LumDataCollection> GetDataCollection();
    static std::vector<LumDataCollectionConfigOffDays> GetDataCollectionConfig();
    static void AddDataCollection(const LumDataCollection& objDataCollection);
    // Writes the record of one day: updates the day's rows, or inserts one.
    static void AddDataCollectionConfig(const LumDataCollectionConfigOffDays& objDataCollectionConfig);
    // Deletes the samples that were read and sent; samples added since stay.
    static void DeleteDataCollection(const std::vector<LumDataCollection>& sent);
    static void DeleteDataCollection();
    // Deletes the samples of a status time before the Unix time.
    static void DeleteDataCollectionBefore(std::int64_t unixTime);
    static void DeleteDataCollectionConfig();
};

}  // namespace lumora

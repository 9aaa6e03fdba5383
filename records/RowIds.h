#pragma once

#include <cstdint>
#include <vector>

namespace lumora {

// The rowids of records read from the database (records not read from it have rowid 0).
template <typename Record>
std::vector<std::int64_t> RowIdsOf(const std::vector<Record>& records) {
    std::vector<std::int64_t> rowIds;
    rowIds.reserve(records.size());
    for (const Record& record : records)
        if (record.rowId != 0) rowIds.push_back(record.rowId);
    return rowIds;
}

}  // namespace lumora

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "records/SQLiteHelper.h"

namespace lumora {

// Maps a row read with its rowid first ("SELECT rowid, * ...") to model values, by position:
// column 0 is the table's first column. Converted reads turn SQL NULL into 0, false or empty text;
// kept reads leave it absent. A value that does not convert (text that is no number in a number
// column) throws std::invalid_argument or std::out_of_range.
class RowReader {
public:
    explicit RowReader(const SqlRow& row) : row_(row) {}

    std::int64_t RowId() const;

    std::int32_t Int(std::size_t column) const;
    std::int64_t Long(std::size_t column) const;
    bool Bool(std::size_t column) const;
    std::string Text(std::size_t column) const;

    std::optional<std::int64_t> KeptLong(std::size_t column) const;
    std::optional<std::string> KeptText(std::size_t column) const;

private:
    const std::optional<SqlField>& Field(std::size_t column) const;

    const SqlRow& row_;
};

}  // namespace lumora

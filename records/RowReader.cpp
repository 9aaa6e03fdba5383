/*
 * Turns the cells of one database row into typed values. Field checks the bounds and steps over
 * the rowid; the kept reads convert its cell through ToLong or ToText, and Long and Text are those
 * reads with NULL replaced by 0 or empty text. Int and Bool go through Long, so they share its
 * conversions and failures.
 */
#include "records/RowReader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace lumora {

namespace {

// Accepts each stored type, since SQLite does not bind a value to its column's declared type. A
// real loses its fraction (3.9 gives 3); text must be a whole number from end to end, so "12a", "
// 12" and "" throw.
std::int64_t ToLong(const SqlField& field) {
    if (const auto* number = std::get_if<std::int64_t>(&field)) return *number;
    if (const auto* real = std::get_if<double>(&field)) {
        // The bound lies just under the 64-bit limit of about 9.22e18, so the cast below stays
        // defined.
        if (!std::isfinite(*real) || std::fabs(*real) >= 9.2e18) throw std::out_of_range("number out of range");
        return static_cast<std::int64_t>(*real);
    }
    const std::string& text = std::get<std::string>(field);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty())
        throw std::invalid_argument("\"" + text + "\" is not a number");
    return value;
}

std::string ToText(const SqlField& field) {
    if (const auto* text = std::get_if<std::string>(&field)) return *text;
    if (const auto* number = std::get_if<std::int64_t>(&field)) return std::to_string(*number);
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(field));
    return std::string(buffer, result.ptr);
}

}  // namespace

const std::optional<SqlField>& RowReader::Field(std::size_t column) const {
    // One is added on the left because size() - 1 would wrap on an empty row. With three cells,
    // columns 0 and 1 exist and 2 throws.
    if (column + 1 >= row_.size()) throw std::out_of_range("the row has no column " + std::to_string(column));
    return row_[column + 1];
}

std::int64_t RowReader::RowId() const {
    if (row_.empty() || !row_.front()) throw std::out_of_range("the row has no rowid");
    return ToLong(*row_.front());
}

std::int32_t RowReader::Int(std::size_t column) const {
    const std::int64_t value = Long(column);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw std::out_of_range("number out of range");
    return static_cast<std::int32_t>(value);
}

std::int64_t RowReader::Long(std::size_t column) const { return KeptLong(column).value_or(0); }

bool RowReader::Bool(std::size_t column) const { return Long(column) != 0; }

std::string RowReader::Text(std::size_t column) const { return KeptText(column).value_or(std::string()); }

std::optional<std::int64_t> RowReader::KeptLong(std::size_t column) const {
    const auto& field = Field(column);
    if (!field) return std::nullopt;
    return ToLong(*field);
}

std::optional<std::string> RowReader::KeptText(std::size_t column) const {
    const auto& field = Field(column);
    if (!field) return std::nullopt;
    return ToText(*field);
}

}  // namespace lumora

#include "foundation/TextFormat.h"

#include <vector>

namespace lumora {

std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> values) {
    const std::vector<std::string_view> texts(values);
    std::string result;
    result.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{') {
            const auto close = pattern.find('}', i);
            if (close != std::string_view::npos && close > i + 1) {
                std::size_t index = 0;
                bool numeric = true;
                for (std::size_t j = i + 1; j < close; ++j) {
                    if (pattern[j] < '0' || pattern[j] > '9') {
                        numeric = false;
                        break;
                    }
                    index = index * 10 + static_cast<std::size_t>(pattern[j] - '0');
                }
                if (numeric && index < texts.size()) {
                    result += texts[index];
                    i = close;
                    continue;
                }
            }
        }
        result += pattern[i];
    }
    return result;
}

}  // namespace lumora

#pragma once

#include <string>
#include <string_view>

#include "server/HttpTypes.h"

namespace lumora::server {

// Header names compare without regard to case.
bool HasHeader(const HttpHelper::HeaderList& headers, std::string_view name);

// The value of the first pair of that name; empty when there is none.
std::string HeaderValue(const HttpHelper::HeaderList& headers, std::string_view name);

// Replaces the value of the first pair of that name, or appends the pair; later pairs of the name go.
void SetHeader(HttpHelper::HeaderList& headers, const std::string& name, const std::string& value);

}  // namespace lumora::server

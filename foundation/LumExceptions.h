#pragma once

#include <stdexcept>

#include "foundation/LumConstants.h"

namespace lumora {

// Failures with fixed messages; the device-error mapping recognises them by message.

class NoInternetException : public std::runtime_error {
public:
    NoInternetException() : std::runtime_error(LumConstants::ERROR_INTERNET_NOT_AVAILABLE) {}
};

class DevieStorageFullException : public std::runtime_error {
public:
    DevieStorageFullException() : std::runtime_error(LumConstants::STORAGE_FULL) {}
};

// The content's file is missing.
class ContentNotPlayedException : public std::runtime_error {
public:
    ContentNotPlayedException() : std::runtime_error(LumConstants::CONTENT_NOT_AVAILABLE) {}
};

// The content's file is still being downloaded.
class ContentStillDownloadingException : public std::runtime_error {
public:
    ContentStillDownloadingException() : std::runtime_error(LumConstants::CONTENT_STILL_DOWNLOADING) {}
};

}  // namespace lumora

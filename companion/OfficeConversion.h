#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

namespace lumora::companion {

// The office suite that turns Word and PowerPoint documents into PDF pages: LUMORA_SOFFICE, else
// "soffice" on the PATH; none when it is not installed.
std::optional<std::filesystem::path> FindSoffice();

enum class ConversionResult { Converted, AlreadyCurrent, Busy, Failed };

// Converts the document into its page folder: the pages as one PDF beside the digest of the document
// they were made from. A folder made from the same document is kept. The folder is written under a
// temporary name and renamed into place when complete; a conversion of the same folder that runs
// already makes this one Busy. The office suite runs headless with a profile of its own, so it never
// meets an office the user runs, and is killed (with what it started) after the time-out.
ConversionResult ConvertToPdf(const std::filesystem::path& document, const std::filesystem::path& pageFolder,
                              const std::filesystem::path& soffice, std::chrono::milliseconds timeout);

inline constexpr std::chrono::minutes kConversionTimeout{3};

}  // namespace lumora::companion

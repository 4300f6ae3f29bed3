#pragma once
// Crash-safe file replacement and keeping damaged files, for the local services' own files
// (the same rules as the stored preferences: temporary file, flush, rename; a damaged file is
// moved aside, never written over).
#include <filesystem>
#include <optional>
#include <string>

namespace engine::platform {

// Writes TEXT to a temporary file beside FILE, flushes it to disk and renames it over FILE:
// a crash at any moment leaves the old file or the new one, never a torn one.
bool ReplaceFileSafely(const std::filesystem::path& file, const std::string& text, std::string& error);

// Renames FILE to the first free FILE.damaged-<n>; earlier damaged copies are kept.
std::optional<std::filesystem::path> MoveDamagedAside(const std::filesystem::path& file, std::string& error);

// The whole file; nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

}  // namespace engine::platform

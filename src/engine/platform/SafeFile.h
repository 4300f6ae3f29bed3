#pragma once
// Crash-safe file replacement and keeping damaged files, for the stored preferences and the
// local services' own files: temporary file, flush, rename; a damaged file is moved aside,
// never written over.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace engine::platform {

// Writes TEXT to a temporary file beside FILE, flushes it to disk and renames it over FILE:
// a crash at any moment leaves the old file or the new one, never a torn one.
bool ReplaceFileSafely(const std::filesystem::path& file, const std::string& text, std::string& error);

// Makes a directory's entries (a created folder, a rename) durable. Failures change nothing
// about data already written, so they are not reported.
void SyncDirectory(const std::filesystem::path& dir);

// Removes FILE's temporary files left by runs that ended before their rename (a crash, a
// power cut); one whose process still runs is that run's write in progress and stays.
void RemoveStaleTemporaries(const std::filesystem::path& file);

// Renames FILE to the first free FILE.damaged-<n>; earlier damaged copies are kept.
std::optional<std::filesystem::path> MoveDamagedAside(const std::filesystem::path& file, std::string& error);

// The whole file; nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

// Told of every file ReplaceFileSafely has put in place, after the rename: a host whose files
// live in memory (the web build's page storage) persists them then. One listener; empty for none.
using ReplacedListener = std::function<void(const std::filesystem::path& file)>;
void SetReplacedListener(ReplacedListener listener);

}  // namespace engine::platform

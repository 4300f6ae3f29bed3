#pragma once
// Crash-safe file replacement and the way every store reads its file at start: temporary file,
// flush, rename; temporaries of ended runs are cleared; a damaged file is moved aside, never
// written over; something other than a file in the file's place is left alone.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine::platform {

// Writes TEXT to a temporary file beside FILE, flushes it to disk and renames it over FILE:
// a crash at any moment leaves the old file or the new one, never a torn one. MODE is the new
// file's permission bits (0600 for a secret only its owner may read).
bool ReplaceFileSafely(const std::filesystem::path& file, const std::string& text, std::string& error,
                       unsigned mode = 0644);

// Makes a directory's entries (a created folder, a rename) durable. Failures change nothing
// about data already written, so they are not reported.
void SyncDirectory(const std::filesystem::path& dir);

// Removes FILE's temporary files left by runs that ended before their rename (a crash, a
// power cut); one whose process still runs is that run's write in progress and stays.
void RemoveStaleTemporaries(const std::filesystem::path& file);

// Renames FILE to the first free FILE.damaged-<n>; earlier damaged copies are kept.
std::optional<std::filesystem::path> MoveDamagedAside(const std::filesystem::path& file, std::string& error);

// The whole file; nullopt when it cannot be read (also a directory).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

// A stored file larger than this is not one the game wrote: it is treated as damaged rather
// than read and rewritten whole on every save.
inline constexpr std::uintmax_t kMaxStoredFileBytes = 1024 * 1024;

struct StoredFileRead {
    enum class Found {
        Nothing,   // first run
        Text,      // text holds the file
        InTheWay,  // a directory or another non-file: nothing to move aside, nothing may be written there
        Damaged,   // unreadable or too large: to be moved aside
    };
    Found found = Found::Nothing;
    std::string text;
    std::string reason;  // InTheWay, Damaged: "is a directory", "is larger than 1 MB", ...
};

// What is where FILE belongs. Never blocks (a named pipe is in the way, not read) and never
// throws.
StoredFileRead ReadStoredFile(const std::filesystem::path& file, std::uintmax_t maxBytes = kMaxStoredFileBytes);
// What a store finds where its FILE belongs at start: ReadStoredFile after clearing FILE's
// temporaries of ended runs.
StoredFileRead OpenStoredFile(const std::filesystem::path& file, std::uintmax_t maxBytes = kMaxStoredFileBytes);

// Moves a damaged FILE aside and returns the words for the store's one error line: "moved
// aside to NAME", or "could not be moved aside (WHY)" with writable set false: a file we
// could not keep a copy of is never written over.
std::string SetAsideDamaged(const std::filesystem::path& file, bool& writable);

// The faults found in one file, for its one error line: the first few, then how many more;
// control characters show as '?'.
std::string JoinFaults(const std::vector<std::string>& faults);

// Test seam: the call that flushes a written temporary file before its rename (::fsync unless
// set). Returns the one it replaces; nullptr restores ::fsync.
using FileSync = int (*)(int fd);
FileSync SetFileSyncForTesting(FileSync sync);

// Told of every file ReplaceFileSafely has put in place, after the rename: a host whose files
// live in memory (the web build's page storage) persists them then. One listener; empty for none.
using ReplacedListener = std::function<void(const std::filesystem::path& file)>;
void SetReplacedListener(ReplacedListener listener);
// Tells that listener of a change ReplaceFileSafely did not make (a stored file removed), so
// such a host persists it as well.
void TellReplaced(const std::filesystem::path& file);

}  // namespace engine::platform

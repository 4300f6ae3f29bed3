#pragma once
// Stored preferences: int and float values under string keys, kept across runs.
// Reads come from memory (some are made several times per frame); every write goes
// straight through to DIR/prefs.json with a crash-safe replace, so a crash or power loss
// leaves either the old file or the new one, never a torn one.
// Like the rest of the engine, this is used from the main thread only.
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class PlayerPrefs {
public:
    // Opens the store backed by DIR/prefs.json (creating DIR if needed) and reads the file.
    // A damaged, unreadable or oversized file is moved aside (prefs.json.damaged-<n>, never
    // over an earlier copy) with one error line in the log, and the store starts empty; when
    // only some values are at fault (a key given twice, a number out of range), it keeps the
    // others. A directory in the file's place is one error line, and nothing is saved.
    static void Open(const std::filesystem::path& dir);
    // An empty store with no file behind it. The store is like this before any Open.
    static void OpenInMemory();
    // A watched run plays on an empty store in memory while the open one waits, file and values
    // as they were; TakeBack puts it back without reading or writing the file. A second SetAside
    // before TakeBack does nothing.
    static void SetAside();
    static void TakeBack();

    static int GetInt(const std::string& key);      // 0 when absent or stored as float
    static float GetFloat(const std::string& key);  // 0.0 when absent or stored as int
    // A key holds one value: setting it as int drops a float of the same key, and back.
    // A failed file write logs one error line; the value is still kept in memory.
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static bool HasKey(const std::string& key);

    // Every value, sorted by key: ints as JSON integers, floats as JSON numbers.
    static nlohmann::json Snapshot();

    // $XDG_DATA_HOME/schildwacht, else $HOME/.local/share/schildwacht.
    static std::filesystem::path DefaultDataDir();
    // The backing file; empty for an in-memory store.
    static std::filesystem::path FilePath();
};

}  // namespace engine

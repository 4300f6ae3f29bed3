#include "engine/platform/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <system_error>

namespace engine::platform {
namespace {

namespace fs = std::filesystem;

std::string ErrnoText() { return std::strerror(errno); }

FileSync& FileSyncSlot() {
    static FileSync sync = nullptr;
    return sync;
}

int SyncFile(int fd) {
    const FileSync sync = FileSyncSlot();
    return sync ? sync(fd) : ::fsync(fd);
}

// Reads an open file to its end; false on a read error. Stops once more than LIMIT bytes came.
bool ReadAll(int fd, std::string& out, std::uintmax_t limit) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        out.append(buf, static_cast<std::size_t>(n));
        if (out.size() > limit) return true;
    }
}

std::string SizeText(std::uintmax_t bytes) {
    constexpr std::uintmax_t kMB = 1024 * 1024;
    return bytes % kMB == 0 ? std::to_string(bytes / kMB) + " MB" : std::to_string(bytes) + " bytes";
}

// write may take fewer bytes than asked or be interrupted by a signal, so this loops: after 100 of
// 250 bytes, p and left move on to the other 150. On false, errno still holds the cause.
bool WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

ReplacedListener& Replaced() {
    static ReplacedListener listener;
    return listener;
}

}  // namespace

bool ReplaceFileSafely(const fs::path& file, const std::string& text, std::string& error, unsigned mode) {
    fs::path tmp = file;
    tmp += ".tmp-" + std::to_string(::getpid());  // per process, so two runs never share one
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) {
        error = "cannot create " + tmp.string() + ": " + ErrnoText();
        return false;
    }
    // A temporary left by an earlier crash keeps its own bits through O_CREAT: a secret's are
    // set before a byte of it is written. (The default leaves the umask its say.)
    bool ok = mode == 0644 || ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
    ok = ok && WriteAll(fd, text);
    if (ok && SyncFile(fd) != 0) ok = false;  // before the rename: else a power cut can leave an empty file
    if (!ok) error = "cannot write " + tmp.string() + ": " + ErrnoText();
    if (::close(fd) != 0 && ok) {
        error = "cannot write " + tmp.string() + ": " + ErrnoText();
        ok = false;
    }
    if (ok && ::rename(tmp.c_str(), file.c_str()) != 0) {
        error = "cannot replace " + file.string() + ": " + ErrnoText();
        ok = false;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    SyncDirectory(file.parent_path());  // makes the rename itself durable
    TellReplaced(file);
    return true;
}

void SyncDirectory(const fs::path& dir) {
    if (const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void RemoveStaleTemporaries(const fs::path& file) {
    const std::string prefix = file.filename().string() + ".tmp-";
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        int pid = 0;
        const char* digits = name.data() + prefix.size();
        const auto [p, perr] = std::from_chars(digits, name.data() + name.size(), pid);
        // The rest of the name must be one positive number: .tmp-12 passes, .tmp-12x and .tmp-0
        // are left alone.
        if (perr != std::errc() || p != name.data() + name.size() || pid <= 0) continue;
        // Signal 0 only tests for existence; EPERM means the process exists but belongs to another
        // user. Our own id counts as a leftover, so this must not run during a write of this
        // process.
        const bool alive = pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM);
        if (alive) continue;
        std::error_code rmError;
        if (it->is_regular_file(rmError)) fs::remove(it->path(), rmError);
    }
}


std::optional<fs::path> MoveDamagedAside(const fs::path& file, std::string& error) {
    for (int n = 1; n < 100000; ++n) {
        fs::path candidate = file;
        candidate += ".damaged-" + std::to_string(n);
        std::error_code ec;
        // Links are not followed, so a dangling link also counts as a taken name.
        if (fs::symlink_status(candidate, ec).type() != fs::file_type::not_found) continue;
        if (::rename(file.c_str(), candidate.c_str()) != 0) {
            error = ErrnoText();
            return std::nullopt;
        }
        return candidate;
    }
    error = "no free name for the damaged copy";
    return std::nullopt;
}

void SetReplacedListener(ReplacedListener listener) { Replaced() = std::move(listener); }

void TellReplaced(const fs::path& file) {
    if (const ReplacedListener& told = Replaced()) told(file);
}

std::optional<std::string> ReadWholeFile(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::string text;
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    ReadAll(fd, text, std::numeric_limits<std::uintmax_t>::max());
    ::close(fd);
    if (!ok) return std::nullopt;
    return text;
}

StoredFileRead OpenStoredFile(const fs::path& file, std::uintmax_t maxBytes) {
    RemoveStaleTemporaries(file);
    return ReadStoredFile(file, maxBytes);
}

StoredFileRead ReadStoredFile(const fs::path& file, std::uintmax_t maxBytes) {
    StoredFileRead r;
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) {
        if (errno == ENOENT) return r;
        r.found = StoredFileRead::Found::Damaged;
        r.reason = "cannot be read (" + ErrnoText() + ")";
        return r;
    }
    // O_NONBLOCK: opening a named pipe must not wait for a writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        r.found = S_ISDIR(st.st_mode) ? StoredFileRead::Found::InTheWay : StoredFileRead::Found::Damaged;
        r.reason = S_ISDIR(st.st_mode) ? "is a directory" : "cannot be read (" + ErrnoText() + ")";
        return r;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.found = StoredFileRead::Found::InTheWay;
        r.reason = S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file";
    } else if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        r.found = StoredFileRead::Found::Damaged;
        r.reason = "is larger than " + SizeText(maxBytes);
    } else if (!ReadAll(fd, r.text, maxBytes)) {
        r.found = StoredFileRead::Found::Damaged;
        r.reason = "cannot be read (" + ErrnoText() + ")";
    } else if (r.text.size() > maxBytes) {  // grew while being read
        r.found = StoredFileRead::Found::Damaged;
        r.reason = "is larger than " + SizeText(maxBytes);
    } else {
        r.found = StoredFileRead::Found::Text;
    }
    if (r.found != StoredFileRead::Found::Text) r.text.clear();
    ::close(fd);
    return r;
}

std::string SetAsideDamaged(const fs::path& file, bool& writable) {
    std::string error;
    if (const auto aside = MoveDamagedAside(file, error)) {
        SyncDirectory(file.parent_path());
        return "moved aside to " + aside->filename().string();
    }
    writable = false;
    return "could not be moved aside (" + error + ")";
}

std::string JoinFaults(const std::vector<std::string>& faults) {
    constexpr std::size_t kShown = 3;
    std::string out;
    for (std::size_t i = 0; i < faults.size() && i < kShown; ++i) out += (i ? "; " : "") + faults[i];
    if (faults.size() > kShown) out += "; and " + std::to_string(faults.size() - kShown) + " more";
    // Keys come from the file: none may break the one line or start a fake one.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

FileSync SetFileSyncForTesting(FileSync sync) { return std::exchange(FileSyncSlot(), sync); }

}  // namespace engine::platform

#include "engine/platform/SafeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace engine::platform {
namespace {

namespace fs = std::filesystem;

std::string ErrnoText() { return std::strerror(errno); }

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

bool ReplaceFileSafely(const fs::path& file, const std::string& text, std::string& error) {
    fs::path tmp = file;
    tmp += ".tmp-" + std::to_string(::getpid());  // per process, so two runs never share one
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + tmp.string() + ": " + ErrnoText();
        return false;
    }
    bool ok = WriteAll(fd, text);
    if (ok && ::fsync(fd) != 0) ok = false;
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
    if (const ReplacedListener& told = Replaced()) told(file);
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
        if (perr != std::errc() || p != name.data() + name.size() || pid <= 0) continue;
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

std::optional<std::string> ReadWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return text;
}

}  // namespace engine::platform

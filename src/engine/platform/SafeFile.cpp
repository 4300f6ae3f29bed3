#include "engine/platform/SafeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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
    // The rename itself made durable; the data is already safe, so a failure here is ignored.
    if (const int dirFd = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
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

std::optional<std::string> ReadWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return text;
}

}  // namespace engine::platform

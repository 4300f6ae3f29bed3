#pragma once
// Runs the game binary (headless) or a tool and collects its exit status, output and trace lines.
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace testing_support {

struct RunResult {
    int status = -1;
    std::string output;  // stdout and stderr together
};

// Only the quote needs care inside single quotes: it is closed, escaped and reopened, so a'b
// becomes 'a'\''b'.
inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
    std::string cmd = ShellQuote(program);
    for (const auto& a : args) cmd += " " + ShellQuote(a);
    cmd += " 2>&1";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

inline RunResult RunGame(const std::vector<std::string>& args) { return RunProgram(SCHILDWACHT_BINARY, args); }

// A file that cannot be opened reads as an empty string.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::vector<nlohmann::json> TraceLines(const std::string& path) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(ReadFile(path));
    // A blank or malformed line throws.
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

}  // namespace testing_support

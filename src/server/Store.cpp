#include "server/Store.h"

namespace scores {

std::unique_ptr<Store> OpenSqliteStore(const std::string& path);
std::unique_ptr<Store> OpenPostgresStore(const std::string& url, int connections);

std::unique_ptr<Store> OpenStore(const std::string& url, int connections) {
    if (url.rfind("sqlite:", 0) == 0) {
        const std::string path = url.substr(7);
        if (path.empty()) throw StoreError("--db sqlite:PATH needs a path");
        return OpenSqliteStore(path);
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return OpenPostgresStore(url, connections);
    throw StoreError("--db must be sqlite:PATH or postgresql://...");
}

std::optional<std::string> NameProblem(const std::string& name) {
    if (name.size() < 3 || name.size() > 16) return "a name has 3 to 16 characters";
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                        c == '-' || c == '_';
        if (!ok) return "a name has only letters, digits, spaces, '-' and '_'";
    }
    if (name.front() == ' ' || name.back() == ' ') return "a name does not start or end with a space";
    return std::nullopt;
}

std::string NameKey(const std::string& name) {
    std::string k = name;
    for (char& c : k)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return k;
}

}  // namespace scores

#pragma once
// Player tokens: 32 random bytes from the OS, shown once as hex; the store keeps only the
// SHA-256, found by its first 16 hex digits and compared whole in constant time.
#include <string>

namespace scores {

struct TokenHash {
    std::string lookup;  // the first 16 hex digits of the hash: the index the store finds it by
    std::string hash;    // all 64
};

// Throws std::runtime_error when the OS gives no randomness.
std::string NewToken();
TokenHash HashToken(const std::string& token);
bool SameHash(const std::string& a, const std::string& b);  // constant time for equal lengths

}  // namespace scores

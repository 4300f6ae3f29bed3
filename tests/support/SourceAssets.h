#pragma once
#include <string>

namespace testing_support {

// The game's own asset folder in the source tree.
inline const std::string kAssets = std::string(SCHILDWACHT_SOURCE_DIR) + "/assets";

}  // namespace testing_support

#include "config/XmlConfig.h"

#include <cstring>

namespace findsharp {

XmlConfig::XmlConfig() : mRoot(nullptr) { std::memset(mFileName, 0, sizeof(mFileName)); }

}  // namespace findsharp

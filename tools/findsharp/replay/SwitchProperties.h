// SPDX-License-Identifier: Apache-2.0
// The library's four debug switches, set as system properties of the tool's
// process through the host property layer. The library reads them once, at
// its first query, so they must be set before the first library call.
#pragma once

namespace findsharp::tool {

struct SwitchRequest {
  bool debugLog = false;
  bool dumpFile = false;
  bool systrace = false;
  bool bypass = false;
};

// Sets "1" for every switch asked for; the others keep whatever the property
// file named by FINDSHARP_PROPERTY_FILE says.
void SetSwitchProperties(const SwitchRequest& request);

}  // namespace findsharp::tool

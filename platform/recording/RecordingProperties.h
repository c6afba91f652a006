// SPDX-License-Identifier: Apache-2.0
// Test recorder for system properties: tests set values in memory. The
// process's switch table is read once, so switch-dependent suites are run in
// processes of their own whose properties are set before the first query.
#pragma once

#include <string>

namespace findsharp::test {

void SetProperty(const std::string& name, const std::string& value);
void ClearProperty(const std::string& name);
// Number of __system_property_get calls so far in this process.
int PropertyReads();

}  // namespace findsharp::test

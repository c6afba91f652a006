// SPDX-License-Identifier: Apache-2.0
// The many-burst runner's pieces for findsharp.dask: finding the manifests,
// the what-if variants, a batch of bursts replayed into their JSON lines in
// the calling process, and the summary merged from lines.
#pragma once

#include <pybind11/pybind11.h>

namespace findsharp::tool {

void AddBatchBindings(pybind11::module_& module);

}  // namespace findsharp::tool

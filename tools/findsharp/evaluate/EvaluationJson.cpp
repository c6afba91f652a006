// SPDX-License-Identifier: Apache-2.0
// The members of evaluate's document, all null: the document of exit 2.
#include "evaluate/Evaluation.h"

namespace findsharp::tool {

OrderedJson EvaluateJsonSkeleton() {
  return {{"bursts", nullptr}, {"summary", nullptr}, {"warnings", nullptr}};
}

}  // namespace findsharp::tool

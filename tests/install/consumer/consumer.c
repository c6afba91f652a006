// SPDX-License-Identifier: Apache-2.0
/* A program built against an installed findsharpframe: a handle is created and released. */
#include <stdio.h>

#include <findsharpframe/findsharpframe.h>

int main(void) {
  void* handle = NULL;
  const int created = FindsharpframeInit(&handle, NULL, 0);
  const int released = created == 1 ? FindsharpframeDeinit(&handle) : 0;
  printf("init %d, deinit %d, handle %s\n", created, released, handle == NULL ? "null" : "set");
  return created == 1 && released == 1 && handle == NULL ? 0 : 1;
}

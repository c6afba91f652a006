// SPDX-License-Identifier: Apache-2.0
/* A program that sets the minimum priority of the library's log lines on the
 * host, as README's "The library's log on the host" shows: Debian's liblog
 * writes them to stderr, from the priority given to
 * __android_log_set_minimum_priority up. argv[1]: that priority (absent:
 * liblog's default). */
#include <android/log.h>
#include <stdlib.h>

#include <findsharpframe/findsharpframe.h>

int main(int argc, char** argv) {
  if (argc > 1) __android_log_set_minimum_priority(atoi(argv[1]));
  void* handle = NULL;
  if (FindsharpframeInit(&handle, NULL, 0) != 1) return 1;
  return FindsharpframeDeinit(&handle) == 1 ? 0 : 1;
}

# SPDX-License-Identifier: Apache-2.0
# Numbers are bit-exact across compilers and architectures: no contraction of
# multiply-adds behind our back, no fast-math.
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra -Wshadow -Wformat=2)
if(NOT FINDSHARP_CPU_CLONES)
  add_compile_definitions(FINDSHARP_NO_CPU_CLONES)
endif()
if(FINDSHARP_WERROR)
  add_compile_options(-Werror)
endif()
if(FINDSHARP_SANITIZE)
  add_compile_options(-fsanitize=${FINDSHARP_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${FINDSHARP_SANITIZE})
endif()

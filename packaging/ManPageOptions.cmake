# SPDX-License-Identifier: Apache-2.0
# Reads the options of one findsharp command from its man page source: every
# entry of the OPTIONS section ("*--name*" or "*-n*, *--name*", followed by
# " _VALUE_" when the option takes a value) gives its names, and a scdoc
# comment "; complete --name: word word..." lists the words the option's value
# is completed from.
#   findsharp_man_page_options(PAGE OPTIONS_VAR VALUED_VAR WORDS_VAR)
# WORDS_VAR gets one "--name=word word..." element per such comment.
function(findsharp_man_page_options page options_var valued_var words_var)
  file(STRINGS ${page} lines)
  set(in_options FALSE)
  set(options "")
  set(valued "")
  set(words "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^# ")
      set(in_options FALSE)
      if(line STREQUAL "# OPTIONS")
        set(in_options TRUE)
      endif()
    elseif(in_options AND line MATCHES "^\\*-")
      string(REGEX MATCHALL "\\*--?[a-z0-9-]+\\*" names "${line}")
      foreach(name ${names})
        string(REPLACE "*" "" name ${name})
        list(APPEND options ${name})
        if(line MATCHES "\\* _")
          list(APPEND valued ${name})
        endif()
      endforeach()
    endif()
    if(line MATCHES "^; complete (--[a-z0-9-]+): (.*)$")
      list(APPEND words "${CMAKE_MATCH_1}=${CMAKE_MATCH_2}")
    endif()
  endforeach()
  set(${options_var} ${options} PARENT_SCOPE)
  set(${valued_var} ${valued} PARENT_SCOPE)
  set(${words_var} ${words} PARENT_SCOPE)
endfunction()

# Writes the bash completion of findsharp from the man page sources in
# MAN_DIR: every findsharp-COMMAND.1.scd is a command, every OPTIONS entry of
# it ("*--name*", followed by " _VALUE_" when the option takes a value) one of
# its options, and a scdoc comment "; complete --name: word word..." lists the
# words an option's value is completed from. Values without such a list, and
# the positional arguments, are completed as file names.
file(GLOB pages ${MAN_DIR}/findsharp-*.1.scd)
list(SORT pages)
set(commands "")
set(cases "")
foreach(page ${pages})
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE "^findsharp-(.*)\\.1\\.scd$" "\\1" command ${name})
  list(APPEND commands ${command})
  file(STRINGS ${page} lines)
  set(in_options FALSE)
  set(options "")
  set(valued "")
  set(word_cases "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^# ")
      set(in_options FALSE)
      if(line STREQUAL "# OPTIONS")
        set(in_options TRUE)
      endif()
    elseif(in_options AND line MATCHES "^\\*(--[a-z0-9-]+)\\*( _)?")
      list(APPEND options ${CMAKE_MATCH_1})
      if(CMAKE_MATCH_2)
        list(APPEND valued ${CMAKE_MATCH_1})
      endif()
    endif()
    if(line MATCHES "^; complete (--[a-z0-9-]+): (.*)$")
      string(APPEND word_cases "        ${CMAKE_MATCH_1}) words=\"${CMAKE_MATCH_2}\" ;;\n")
    endif()
  endforeach()
  list(JOIN options " " options)
  list(JOIN valued " " valued)
  string(APPEND cases "    ${command})\n      options=\"${options}\"\n      valued=\"${valued}\"\n")
  if(word_cases)
    string(APPEND cases "      case $prev in\n${word_cases}      esac\n")
  endif()
  string(APPEND cases "      ;;\n")
endforeach()
list(JOIN commands " " commands)

file(WRITE ${OUTPUT} "# bash completion for findsharp                      -*- shell-script -*-
# Generated from the man page sources (docs/man/findsharp-*.1.scd).

_findsharp() {
  local cur=\${COMP_WORDS[COMP_CWORD]}
  local prev=\${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  if [[ $COMP_CWORD -eq 1 ]]; then
    COMPREPLY=($(compgen -W \"${commands} --help --version\" -- \"$cur\"))
    return
  fi
  local options='' valued='' words=''
  case \${COMP_WORDS[1]} in
${cases}    *) return ;;
  esac
  if [[ \" $valued \" == *\" $prev \"* ]]; then
    # A value: its words if the option has a list, file names otherwise.
    if [[ -n $words ]]; then COMPREPLY=($(compgen -W \"$words\" -- \"$cur\")); fi
    return
  fi
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))
  fi
}
complete -o bashdefault -o default -F _findsharp findsharp
")

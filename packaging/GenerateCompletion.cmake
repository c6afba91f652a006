# SPDX-License-Identifier: Apache-2.0
# Writes the bash completion of findsharp from the man page sources in
# MAN_DIR: every findsharp-COMMAND.1.scd is a command, with the options its
# OPTIONS section lists (ManPageOptions.cmake). Values without a word list,
# and the positional arguments, are completed as file names.
include(${CMAKE_CURRENT_LIST_DIR}/ManPageOptions.cmake)
file(GLOB pages ${MAN_DIR}/findsharp-*.1.scd)
list(SORT pages)
set(commands "")
set(cases "")
foreach(page ${pages})
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE "^findsharp-(.*)\\.1\\.scd$" "\\1" command ${name})
  list(APPEND commands ${command})
  findsharp_man_page_options(${page} options valued words)
  list(JOIN options " " options)
  list(JOIN valued " " valued)
  string(APPEND cases "    ${command})\n      options=\"${options}\"\n      valued=\"${valued}\"\n")
  if(words)
    string(APPEND cases "      case $prev in\n")
    foreach(entry ${words})
      string(REGEX MATCH "^([^=]*)=(.*)$" _ "${entry}")
      string(APPEND cases "        ${CMAKE_MATCH_1}) words=\"${CMAKE_MATCH_2}\" ;;\n")
    endforeach()
    string(APPEND cases "      esac\n")
  endif()
  string(APPEND cases "      ;;\n")
endforeach()
list(APPEND commands help)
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
${cases}    help)
      [[ $COMP_CWORD -eq 2 ]] && COMPREPLY=($(compgen -W \"${commands}\" -- \"$cur\"))
      return
      ;;
    *) return ;;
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

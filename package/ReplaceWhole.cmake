# What the packing scripts write goes first to a new file beside its output,
# PARTIAL, which replaces the output only once it is whole: a step that fails
# leaves the old output as it was and removes PARTIAL.

# The new file beside OUT: ".NAME.partial". One of a name: a run cut short
# (the build interrupted) leaves it for the next run to remove.
function(partial_beside out var)
  get_filename_component(folder "${out}" DIRECTORY)
  get_filename_component(name "${out}" NAME)
  if(folder STREQUAL "")
    set(partial ".${name}.partial")  # OUT in the current folder
  else()
    set(partial "${folder}/.${name}.partial")
  endif()
  file(REMOVE "${partial}")
  set(${var} "${partial}" PARENT_SCOPE)
endfunction()

# Ends the script with MESSAGE; OUT stays as it was and PARTIAL goes.
function(fail_partial partial message)
  file(REMOVE "${partial}")
  message(FATAL_ERROR "${message}")
endfunction()

# Renames PARTIAL over OUT, with OUT's permissions where OUT exists.
function(replace_whole partial out)
  if(EXISTS "${out}" AND CMAKE_HOST_UNIX)
    execute_process(COMMAND chmod --reference=${out} ${partial} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      fail_partial("${partial}" "cannot give ${partial} the permissions of ${out}")
    endif()
  endif()
  file(RENAME "${partial}" "${out}")
endfunction()

# The arguments given after the name of the script that calls it (cmake -P
# SCRIPT ARG...), into VAR as a list.
function(script_arguments var)
  set(arguments)
  set(after_script FALSE)
  foreach(i RANGE 1 ${CMAKE_ARGC})
    if(i EQUAL CMAKE_ARGC)
      break()
    endif()
    set(arg "${CMAKE_ARGV${i}}")
    if(after_script)
      list(APPEND arguments "${arg}")
    elseif(arg STREQUAL CMAKE_CURRENT_LIST_FILE OR arg MATCHES "[/\\\\]?(Pack|Checksums)\\.cmake$")
      set(after_script TRUE)
    endif()
  endforeach()
  set(${var} "${arguments}" PARENT_SCOPE)
endfunction()

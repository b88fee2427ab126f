# Packs files of the current folder into a zip:
#   cmake -DZIP=PATH -P Pack.cmake FILE...
# The files are the arguments after the script's name. The zip is packed into
# a new file beside ZIP, which replaces ZIP only once it is whole: where a file
# cannot be read or the zip cannot be written whole (a full disk), ZIP stays as
# it was.
include(${CMAKE_CURRENT_LIST_DIR}/ReplaceWhole.cmake)
script_arguments(files)
if(NOT ZIP OR NOT files)
  message(FATAL_ERROR "usage: cmake -DZIP=PATH -P Pack.cmake FILE...")
endif()

partial_beside("${ZIP}" partial)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${partial} --format=zip "--mtime=2000-01-01 00:00:00 UTC"
                        ${files}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail_partial("${partial}" "Pack.cmake: cannot pack ${ZIP}; it is as it was")
endif()
# cmake -E tar reports no failed write: a zip cut short by a full disk lacks
# its end record, the last 22 bytes (the zip has no comment), which gives the
# size and offset of the central directory that comes right before it.
file(SIZE "${partial}" size)
set(whole FALSE)
if(size GREATER_EQUAL 22)
  math(EXPR at "${size} - 22")
  file(READ "${partial}" end OFFSET ${at} LIMIT 22 HEX)
  if(end MATCHES "^504b0506")
    set(fields)
    foreach(offset 24 32)  # the directory's size, then its offset, little-endian
      set(value "")
      foreach(byte 3 2 1 0)
        math(EXPR from "${offset} + ${byte} * 2")
        string(SUBSTRING "${end}" ${from} 2 digits)
        string(APPEND value "${digits}")
      endforeach()
      math(EXPR value "0x${value}")
      list(APPEND fields ${value})
    endforeach()
    list(GET fields 0 directory_size)
    list(GET fields 1 directory_at)
    math(EXPR ends "${directory_at} + ${directory_size} + 22")
    if(ends EQUAL size)
      set(whole TRUE)
    endif()
  endif()
endif()
if(NOT whole)
  fail_partial("${partial}" "Pack.cmake: ${ZIP} could not be written whole (is the disk full?); it is as it was")
endif()
replace_whole("${partial}" "${ZIP}")

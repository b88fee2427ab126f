# Writes the SHA-256 checksums of files in the current folder, one a line in
# the form sha256sum reads ("HASH  NAME"):
#   cmake -DOUT=SHA256SUMS.txt -P Checksums.cmake FILE...
# The files are the arguments after the script's name. The list is written to
# a new file beside OUT, which replaces OUT only once it is whole.
include(${CMAKE_CURRENT_LIST_DIR}/ReplaceWhole.cmake)
script_arguments(files)
set(lines "")
foreach(file IN LISTS files)
  file(SHA256 "${file}" hash)
  string(APPEND lines "${hash}  ${file}\n")
endforeach()
if(lines STREQUAL "")
  message(FATAL_ERROR "Checksums.cmake: no files given")
endif()
partial_beside("${OUT}" partial)
file(WRITE "${partial}" "${lines}")
# file(WRITE) reports no failed write (a full disk): the size shows it.
file(SIZE "${partial}" size)
string(LENGTH "${lines}" length)
if(NOT size EQUAL length)
  fail_partial("${partial}" "Checksums.cmake: ${OUT} could not be written whole (is the disk full?); it is as it was")
endif()
replace_whole("${partial}" "${OUT}")

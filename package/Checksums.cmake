# Writes the SHA-256 checksums of files in the current folder, one a line in
# the form sha256sum reads ("HASH  NAME"):
#   cmake -DOUT=SHA256SUMS.txt -P Checksums.cmake FILE...
# The files are the arguments after the script's name.
set(lines "")
set(after_script FALSE)
foreach(i RANGE 1 ${CMAKE_ARGC})
  if(i EQUAL CMAKE_ARGC)
    break()
  endif()
  set(arg "${CMAKE_ARGV${i}}")
  if(after_script)
    file(SHA256 "${arg}" hash)
    string(APPEND lines "${hash}  ${arg}\n")
  elseif(arg STREQUAL CMAKE_CURRENT_LIST_FILE)
    set(after_script TRUE)
  endif()
endforeach()
if(lines STREQUAL "")
  message(FATAL_ERROR "Checksums.cmake: no files given")
endif()
file(WRITE "${OUT}" "${lines}")

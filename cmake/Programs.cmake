# The Windows configuration builds the programs users run, Vectrim.exe and
# vectrim-check.exe, in a configuration of their own (programs/ in the build
# folder) with the compilers of mingw-i686-programs.cmake, and places them
# where the targets Vectrim and vectrim_check of this configuration name them:
# app/Vectrim.exe and check/vectrim-check.exe. The tests, the package and the
# end-to-end runs use those files. The libraries of the program (vectrim_ui
# and what it links) are built here too, with this configuration's compilers,
# for the in-process tests.
include(ExternalProject)

set(vectrim_exe ${CMAKE_BINARY_DIR}/app/Vectrim.exe)
set(vectrim_check_exe ${CMAKE_BINARY_DIR}/check/vectrim-check.exe)
ExternalProject_Add(vectrim_programs
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/programs
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-i686-programs.cmake
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    # Flags given to this configuration (scripts/coverage.sh's --coverage)
    # build the programs too.
    -DCMAKE_C_FLAGS=${CMAKE_C_FLAGS}
    -DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}
    -DVECTRIM_PROGRAMS_ONLY=ON
    -DVECTRIM_PROGRAMS_DIR=${CMAKE_BINARY_DIR}
  # Its own build decides what is out of date.
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${vectrim_exe} ${vectrim_check_exe}
  USES_TERMINAL_BUILD OFF)

foreach(program Vectrim vectrim_check)
  add_executable(${program} IMPORTED GLOBAL)
  add_dependencies(${program} vectrim_programs)
endforeach()
set_target_properties(Vectrim PROPERTIES IMPORTED_LOCATION ${vectrim_exe})
set_target_properties(vectrim_check PROPERTIES
  IMPORTED_LOCATION ${vectrim_check_exe})

# VECTRIM_PYTHON3: the Python 3 that the build's scripts and the tests run,
# found once for every folder. It is named by the interpreter's own path
# (sys.executable), so that a launcher in PATH that picks a Python at each
# start (pyenv's shims are shell scripts) is run once here, not again for
# every test.
#
# The tests read Windows images with pefile and pictures with Pillow, which
# Debian's python3-pefile and python3-pil install for Debian's own Python: a
# python3 earlier in PATH without them (pyenv's, a virtual environment's)
# gives way to /usr/bin/python3 when that one has them.
find_program(VECTRIM_PYTHON3_COMMAND NAMES python3)
if(NOT VECTRIM_PYTHON3_COMMAND)
  message(FATAL_ERROR "python3 is needed to build and to test (scripts/setup.sh installs it)")
endif()
unset(VECTRIM_PYTHON3)
foreach(vectrim_candidate IN ITEMS "${VECTRIM_PYTHON3_COMMAND}" /usr/bin/python3)
  execute_process(COMMAND ${vectrim_candidate} -c "import pefile, PIL, sys; print(sys.executable)"
    OUTPUT_VARIABLE vectrim_python3 OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE vectrim_status)
  if(vectrim_status EQUAL 0 AND IS_ABSOLUTE "${vectrim_python3}" AND EXISTS "${vectrim_python3}")
    set(VECTRIM_PYTHON3 "${vectrim_python3}")
    break()
  endif()
endforeach()
if(NOT VECTRIM_PYTHON3)
  message(WARNING "no python3 here has pefile and Pillow (PIL): the tests that read the programs' images and "
                  "the screenshots fail; scripts/setup.sh installs Debian's python3-pefile and python3-pil")
  execute_process(COMMAND ${VECTRIM_PYTHON3_COMMAND} -c "import sys; print(sys.executable)"
    OUTPUT_VARIABLE vectrim_python3 OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE vectrim_status)
  if(vectrim_status EQUAL 0 AND IS_ABSOLUTE "${vectrim_python3}" AND EXISTS "${vectrim_python3}")
    set(VECTRIM_PYTHON3 "${vectrim_python3}")
  else()
    set(VECTRIM_PYTHON3 "${VECTRIM_PYTHON3_COMMAND}")
  endif()
endif()

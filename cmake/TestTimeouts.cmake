# Every CTest test has a TIMEOUT, so that a test that hangs fails, named, when
# its time is up, instead of holding the whole run.
#
# A folder that defines tests calls vectrim_test_timeouts() before its first
# add_test: when CMake has read the folder, every test of it without a
# TIMEOUT of its own gets the default, VECTRIM_TEST_TIMEOUT seconds, or the
# number of seconds given. A test that needs more (or less) sets its own.
# The test test_timeouts (tests/timeouts) fails on any test of the build that
# has none, a folder that forgot the call included.
set(VECTRIM_TEST_TIMEOUT 300)

function(vectrim_test_timeouts)
  set(seconds ${VECTRIM_TEST_TIMEOUT})
  if(ARGC GREATER 0)
    set(seconds ${ARGV0})
  endif()
  # A deferred call expands its arguments when it runs: the value goes with
  # the folder.
  set_property(DIRECTORY PROPERTY VECTRIM_DEFAULT_TEST_TIMEOUT ${seconds})
  cmake_language(DEFER CALL _vectrim_apply_test_timeouts)
endfunction()

function(_vectrim_apply_test_timeouts)
  get_property(seconds DIRECTORY PROPERTY VECTRIM_DEFAULT_TEST_TIMEOUT)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${seconds})
    endif()
  endforeach()
endfunction()

# Compiles tests/forbidden/uses.cpp once per use with common/forbidden.h
# included first, as the engine's sources are: use 0 compiles, every other
# use is refused with the header's message, and a use that its group's
# VANTIR_ALLOW_ macro opts out of compiles again.
# cmake -DCOMPILER=... -DSOURCE_DIR=... -P check_refused.cmake
# use:expected[:macro]
set(cases
    0:compiles
    1:refused
    1:compiles:VANTIR_ALLOW_THREADS
    2:refused
    3:refused
    4:refused
    5:refused
    6:refused
    7:refused
    8:refused
    9:refused
    10:refused)
set(failed 0)
foreach(case IN LISTS cases)
  string(REPLACE ":" ";" fields "${case}")
  list(GET fields 0 use)
  list(GET fields 1 expected)
  list(LENGTH fields count)
  set(defines -DUSE=${use})
  if(count GREATER 2)
    list(GET fields 2 allow)
    if(allow)
      list(APPEND defines -D${allow})
    endif()
  endif()
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only -Wall -Wextra -include ${SOURCE_DIR}/common/forbidden.h ${defines}
            ${SOURCE_DIR}/tests/forbidden/uses.cpp
    RESULT_VARIABLE result
    ERROR_VARIABLE errors)
  if(expected STREQUAL "compiles" AND NOT result EQUAL 0)
    message(SEND_ERROR "use ${use} (${defines}) should compile:\n${errors}")
    set(failed 1)
  elseif(expected STREQUAL "refused" AND (result EQUAL 0 OR NOT errors MATCHES "is not for engine code"))
    message(SEND_ERROR "use ${use} should be refused with the header's message:\n${errors}")
    set(failed 1)
  else()
    message(STATUS "use ${use} ${defines}: ${expected}")
  endif()
endforeach()

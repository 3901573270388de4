# The engine's floors (scripts/floors.txt, bottom first) as libraries.
#
# Each room (a folder; `X/commands` is the room of X's script commands) is one
# static library, vt_<room> with `/` as `_` (vt_common, vt_data_commands), of
# the sources its folder's CMakeLists.txt lists (vt_room). It links PUBLIC to
# the rooms of the floor below its own, and through them to every lower floor
# down to vt_platform, never to a room of its own floor or above.
#
# A static archive refuses nothing by itself, so each room also gets a floor
# check, floor_check_<room>: a program of nothing but that whole library
# (every object of it, whatever calls them) linked against the floors below
# and the system libraries. A call from the room to a function defined only
# on its own floor or above is left undefined there, and the build stops with
# the linker's "undefined reference". vt_platform gets the same check against
# the system libraries alone. The engine's umbrella target (vt_engine) depends
# on every check, so nothing that links the engine is built past a breach.
# The checks link the objects the libraries already hold: the engine's own
# code generation is untouched.

file(STRINGS ${CMAKE_SOURCE_DIR}/scripts/floors.txt vt_floor_lines REGEX "^[^#]")
set(VT_FLOOR_COUNT 0)
set(VT_ROOMS)
foreach(line ${vt_floor_lines})
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" rooms "${line}")
  set(VT_FLOOR_${VT_FLOOR_COUNT} ${rooms})
  foreach(room ${rooms})
    set(VT_FLOOR_OF_${room} ${VT_FLOOR_COUNT})
  endforeach()
  list(APPEND VT_ROOMS ${rooms})
  math(EXPR VT_FLOOR_COUNT "${VT_FLOOR_COUNT} + 1")
endforeach()

function(vt_room_target room out)
  string(REPLACE "/" "_" name "${room}")
  set(${out} vt_${name} PARENT_SCOPE)
endfunction()

# vt_floor_check(TARGET): the floor check of one library, a program holding
# every object of TARGET and whatever TARGET links to.
function(vt_floor_check target)
  string(REGEX REPLACE "^vt_" "floor_check_" check ${target})
  add_executable(${check} ${CMAKE_SOURCE_DIR}/cmake/floor_check.cpp)
  target_link_libraries(${check} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
  set_target_properties(${check} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/floor_checks)
  set_property(GLOBAL APPEND PROPERTY VT_FLOOR_CHECKS ${check})
endfunction()

# vt_room(SOURCES file... [PROGRAM_SOURCES file...]): the library of the room
# whose CMakeLists.txt calls it. SOURCES are its sources, relative to the
# folder; PROGRAM_SOURCES are sources of the folder that a program builds
# instead (shell/main.cpp). Every .cpp of the room (sub-folders that are not
# rooms of their own included) must be in one of the two lists.
function(vt_room)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "SOURCES;PROGRAM_SOURCES")
  file(RELATIVE_PATH room ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT DEFINED VT_FLOOR_OF_${room})
    message(FATAL_ERROR "${room}/ is no room of scripts/floors.txt")
  endif()
  vt_room_target(${room} target)

  # A source left out of the lists would silently not be built.
  file(GLOB_RECURSE present CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(file ${present})
    get_filename_component(folder ${room}/${file} DIRECTORY)
    if(NOT folder STREQUAL room AND DEFINED VT_FLOOR_OF_${folder})
      continue()
    endif()
    if(NOT file IN_LIST arg_SOURCES AND NOT file IN_LIST arg_PROGRAM_SOURCES)
      message(FATAL_ERROR "${room}/${file} is in no library: add it to the SOURCES of ${room}/CMakeLists.txt")
    endif()
  endforeach()

  add_library(${target} STATIC ${arg_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  vt_forbid_direct_services(${target})

  # The rooms of the nearest floor below that has any, else the platform.
  set(below)
  set(floor ${VT_FLOOR_OF_${room}})
  while(floor GREATER 0 AND NOT below)
    math(EXPR floor "${floor} - 1")
    foreach(lower ${VT_FLOOR_${floor}})
      vt_room_target(${lower} lower_target)
      if(TARGET ${lower_target})
        list(APPEND below ${lower_target})
      endif()
    endforeach()
  endwhile()
  if(NOT below)
    set(below vt_platform)
  endif()
  target_link_libraries(${target} PUBLIC ${below})
  vt_floor_check(${target})
endfunction()

# vt_engine_objects(TARGET): the objects of every room's library added to
# TARGET (built once, archived twice), folder by folder as the floors go up
# and in the order of their source paths inside a folder (`data/commands/`
# among `data/`'s own). A program links these objects in the order one
# archive of the whole engine has always given them: its functions are laid
# out as before, where the rooms' archives one after another would lay them
# out anew and move the benchmarks' figures.
function(vt_engine_objects target)
  set(folders)
  foreach(room ${VT_ROOMS})
    string(REGEX REPLACE "/.*" "" folder ${room})
    if(NOT folder IN_LIST folders)
      list(APPEND folders ${folder})
    endif()
  endforeach()
  foreach(folder ${folders})
    set(paths)
    foreach(room ${VT_ROOMS})
      vt_room_target(${room} room_target)
      if(NOT TARGET ${room_target} OR NOT (room STREQUAL folder OR room MATCHES "^${folder}/"))
        continue()
      endif()
      get_target_property(sources ${room_target} SOURCES)
      foreach(source ${sources})
        list(APPEND paths ${room}/${source})
        set(owner_${room}/${source} ${room_target})
        set(name_${room}/${source} ${source})
      endforeach()
    endforeach()
    list(SORT paths)
    foreach(path ${paths})
      string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "/${name_${path}}.o$")
      target_sources(${target} PRIVATE "$<FILTER:$<TARGET_OBJECTS:${owner_${path}}>,INCLUDE,${pattern}>")
    endforeach()
  endforeach()
endfunction()

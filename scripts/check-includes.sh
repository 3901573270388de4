#!/usr/bin/env bash
# The layering of the source folders (STYLE.md, "Folders and what may
# include what") where the build cannot see it. The build refuses every call
# up a floor, sideways or from platform/ into the engine (cmake/floors.cmake);
# this checks the include lines and the operating-system boundary:
# - engine code reaches the operating system only through platform/: no
#   file of the engine folders includes SDL, FreeType, fontconfig, iconv,
#   X11, POSIX, FFmpeg (libav*, libsw*) or EGL/OpenGL (EGL/, GLES*/, GL/) headers, nor names the libraries' threads, clocks, files,
#   console streams or random numbers from the global namespace (the
#   compiler refuses the other forms through common/forbidden.h);
# - platform/ stands below the engine: no platform file includes an engine
#   header;
# - platform/ opens files by path only in platform/files/files.cpp, the one way
#   that takes nothing but regular files and never waits at a FIFO (no
#   fopen, open or file streams elsewhere);
# - the engine's floors (scripts/floors.txt): no include goes up a floor or
#   sideways into another room of its floor (scripts/check_floors.py), not
#   even for a type, an inline function, a template, a constant or a macro,
#   which leave the linker nothing to refuse.
set -euo pipefail
cd "$(dirname "$0")/.."

# The engine's top folders, from the rooms of scripts/floors.txt.
mapfile -t engine_folders < <(grep -v '^#' scripts/floors.txt | tr -s ' \t' '\n\n' | cut -d/ -f1 | grep . | awk '!seen[$0]++')
present() {
  local folder
  for folder in "$@"; do
    [[ -d $folder ]] && echo "$folder"
  done
  return 0
}
mapfile -t engine < <(present "${engine_folders[@]}")

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]'
os_headers='SDL[^>"]*|ft2build\.h|freetype/[^>"]*|fontconfig/[^>"]*|iconv\.h|X11/[^>"]*|unistd\.h|fcntl\.h|sys/[^>"]*|dirent\.h|dlfcn\.h|pthread\.h|semaphore\.h|spawn\.h|poll\.h|termios\.h|pwd\.h|grp\.h|glob\.h|fnmatch\.h|langinfo\.h|netinet/[^>"]*|arpa/[^>"]*|mqueue\.h|libav[a-z]*/[^>"]*|libsw[a-z]*/[^>"]*|EGL/[^>"]*|GLES[0-9]*/[^>"]*|GL/[^>"]*'
engine_headers="$(IFS='|'; echo "${engine_folders[*]}")"
# The threads, clocks, files, console streams and random numbers of the C
# and C++ libraries, which the platform layer serves (the engine has its
# own generator). common/forbidden.h makes the compiler refuse them in
# engine code written in namespace vt; a name qualified from the global
# namespace (::fopen, ::std::thread) reaches past it, and is looked for here.
forbidden_names='thread|jthread|async|pthread_create|sleep_for|sleep_until|sleep|usleep|nanosleep|steady_clock|system_clock|high_resolution_clock|time|clock|clock_gettime|gettimeofday|localtime(_r)?|gmtime(_r)?|[io]?fstream|filebuf|fopen|freopen|fdopen|tmpfile|open|openat|creat|opendir|fdopendir|v?f?printf|f?puts|cout|cerr|clog|cin|random_device|default_random_engine|mt19937(_64)?|minstd_rand0?|s?rand|rand_r|s?random|drand48'
global_calls="(^|[^[:alnum:]_])::(std::)?(chrono::|this_thread::)?($forbidden_names)\\b"

# Opening a file by its path, outside comments.
file_opens='(^|[^[:alnum:]_.>])(::|std::)?(fopen|freopen|fdopen|open|openat|creat)[[:space:]]*\(|std::(basic_)?[io]?fstream\b|std::(basic_)?filebuf\b'

failed=0

# report RULE HITS STATUS: prints the hits that break the rule.
report() {
  local rule=$1 hits=$2 status=$3
  case $status in
    0)
      echo "include check FAILED: $rule; these lines break it:"
      echo "$hits"
      failed=1
      ;;
    1) echo "include check: $rule" ;;
    *)
      echo "include check: could not read the sources for: $rule" >&2
      exit 2
      ;;
  esac
}

# check RULE PATTERN [--except FILE...] -- FOLDER...: the lines of the
# folders' files that match the pattern, outside comments and the excepted
# files.
check() {
  local rule=$1 pattern=$2 hits status=0
  shift 2
  local except=()
  if [[ ${1:-} == --except ]]; then
    shift
    while [[ $1 != -- ]]; do
      except+=("$1")
      shift
    done
  fi
  [[ ${1:-} == -- ]] && shift
  if [[ $# -eq 0 ]]; then
    report "$rule" "" 1
    return
  fi
  hits=$(grep -rnE --include='*.h' --include='*.cpp' --include='*.inc' "$pattern" "$@" |
    grep -vE '^[^:]+:[0-9]+:[[:space:]]*//') || status=$?
  if [[ $status -eq 0 && ${#except[@]} -gt 0 ]]; then
    hits=$(grep -vE "^($(IFS='|'; echo "${except[*]}")):" <<<"$hits") || status=$?
  fi
  report "$rule" "$hits" "$status"
}

check "engine code (${engine[*]}) includes no operating-system headers (use platform/)" \
  "$include($os_headers)[>\"]" -- "${engine[@]}"
check "engine code names no library threads, clocks, files, console streams or random numbers from the global namespace (use platform/)" \
  "$global_calls" -- "${engine[@]}"
check "platform code includes no engine headers (platform/ stands below the engine)" \
  "$include($engine_headers)/" -- platform
check "platform/ opens files only through platform/files/files.cpp (regular files, never waiting at a FIFO)" \
  "$file_opens" --except platform/files/files.cpp -- platform
if python3 scripts/check_floors.py >/tmp/floors.$$; then
  echo "include check: no include goes up a floor or sideways (scripts/floors.txt)"
else
  echo "include check FAILED: includes that go up a floor or sideways (scripts/floors.txt):"
  cat /tmp/floors.$$
  failed=1
fi
rm -f /tmp/floors.$$

exit "$failed"

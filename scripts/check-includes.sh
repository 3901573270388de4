#!/usr/bin/env bash
# The layering of includes between the engine and the platform layer:
# - engine code reaches the operating system only through platform/: no
#   file of the engine folders may include SDL, FreeType, fontconfig, iconv,
#   X11, POSIX or FFmpeg (libav*, libsw*) headers;
# - platform/ stands below the engine: no platform file may include an
#   engine header.
set -euo pipefail
cd "$(dirname "$0")/.."

engine_folders=(runtime shell layers render text media common)
present=()
for folder in "${engine_folders[@]}"; do
  [[ -d $folder ]] && present+=("$folder")
done

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]'
os_headers='SDL[^>"]*|ft2build\.h|freetype/[^>"]*|fontconfig/[^>"]*|iconv\.h|X11/[^>"]*|unistd\.h|fcntl\.h|sys/[^>"]*|dirent\.h|dlfcn\.h|pthread\.h|semaphore\.h|spawn\.h|poll\.h|termios\.h|pwd\.h|grp\.h|glob\.h|fnmatch\.h|langinfo\.h|netinet/[^>"]*|arpa/[^>"]*|mqueue\.h|libav[a-z]*/[^>"]*|libsw[a-z]*/[^>"]*'
engine_headers="$(IFS='|'; echo "${engine_folders[*]}")"

failed=0

# check RULE PATTERN FOLDER...: lists the includes that break the rule.
check() {
  local rule=$1 pattern=$2 hits status=0
  shift 2
  hits=$(grep -rnE "$pattern" "$@") || status=$?
  case $status in
    0)
      echo "include check FAILED: $rule; these includes break it:"
      echo "$hits"
      failed=1
      ;;
    1) echo "include check: $rule" ;;
    *)
      echo "include check: could not read $*" >&2
      exit 2
      ;;
  esac
}

check "engine code (${present[*]}) includes no operating-system headers (use platform/)" \
  "$include($os_headers)[>\"]" "${present[@]}"
check "platform code includes no engine headers (platform/ stands below the engine)" \
  "$include($engine_headers)/" platform

exit "$failed"

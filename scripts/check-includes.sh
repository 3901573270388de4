#!/usr/bin/env bash
# The layering of includes between the engine and the platform layer:
# - engine code reaches the operating system only through platform/: no
#   file of the engine folders may include SDL, FreeType, fontconfig, iconv,
#   X11 or POSIX headers;
# - platform/ stands below the engine: no platform file may include an
#   engine header.
set -euo pipefail
cd "$(dirname "$0")/.."

engine_folders=(runtime shell layers render text media common)
present=()
for folder in "${engine_folders[@]}"; do
  [[ -d $folder ]] && present+=("$folder")
done

os_headers='SDL[^>"]*|ft2build\.h|freetype/[^>"]*|fontconfig/[^>"]*|iconv\.h|X11/[^>"]*|unistd\.h|fcntl\.h|sys/[^>"]*|dirent\.h|dlfcn\.h|pthread\.h|semaphore\.h|spawn\.h|poll\.h|termios\.h|pwd\.h|grp\.h|glob\.h|fnmatch\.h|langinfo\.h|netinet/[^>"]*|arpa/[^>"]*|mqueue\.h'
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]'
engine_headers="$(IFS='|'; echo "${engine_folders[*]}")"

failed=0

# grep exits 1 when nothing matches and 2 on an error; only 0 is a hit.
if hits=$(grep -rnE "$include($os_headers)[>\"]" "${present[@]}"); then
  echo "include check: engine sources include operating-system headers (use platform/ instead):"
  echo "$hits"
  failed=1
elif [[ $? -ne 1 ]]; then
  echo "include check: could not read the engine folders" >&2
  exit 2
else
  echo "include check: engine sources (${present[*]}) include no operating-system headers"
fi

if hits=$(grep -rnE "$include($engine_headers)/" platform); then
  echo "include check: platform sources include engine headers (platform/ stands below the engine):"
  echo "$hits"
  failed=1
elif [[ $? -ne 1 ]]; then
  echo "include check: could not read platform/" >&2
  exit 2
else
  echo "include check: platform sources include no engine headers"
fi

exit "$failed"

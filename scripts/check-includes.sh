#!/usr/bin/env bash
# Engine code reaches the operating system only through platform/: no file
# of common/ or of the six subsystems may include SDL, FreeType, fontconfig,
# iconv, X11 or POSIX headers.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL[^>"]*|ft2build\.h|freetype/[^>"]*|fontconfig/[^>"]*|iconv\.h|X11/[^>"]*|unistd\.h|fcntl\.h|sys/[^>"]*|dirent\.h|dlfcn\.h|pthread\.h|semaphore\.h|spawn\.h|poll\.h|termios\.h|pwd\.h|grp\.h|glob\.h|fnmatch\.h|langinfo\.h|netinet/[^>"]*|arpa/[^>"]*|mqueue\.h)[>"]'
if hits=$(grep -rnE "$pattern" common runtime shell layers render text media 2>/dev/null); then
  echo "Engine sources include platform headers (use platform/ instead):"
  echo "$hits"
  exit 1
fi
echo "include check: engine sources include no platform headers"

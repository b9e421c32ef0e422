#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up, builds and runs every test. With --sanitize first: the same under AddressSanitizer and
# UndefinedBehaviorSanitizer, built by the sanitize preset into build-sanitize/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
if [ "${1:-}" = "--sanitize" ]; then
  shift
  cd "$root"
  cmake --preset sanitize >/dev/null
  cmake --build --preset sanitize --parallel "$(nproc)"
  exec ctest --preset sanitize --parallel "$(nproc)" "$@"
fi
"$root/scripts/build.sh"
build="${DL_BUILD_DIR:-$root/build}"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" "$@"

#!/bin/bash
# The windows configuration (the product exe) refuses to configure without a package key,
# naming the variable, and with a key that is no P-256 point; VELKARION_UNSIGNED_PACKAGES=ON
# configures, with a warning. Arguments: source dir, work dir.
set -uo pipefail
src="$1" work="$2"
rm -rf "$work" && mkdir -p "$work"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
configure() {  # name, cmake args...
  local name="$1"; shift
  cmake -S "$src" -B "$work/$name" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-mingw.cmake" -DVELKARION_ARCH=i686 "$@" >"$work/$name.log" 2>&1
}

configure no-key; rc=$?
[ "$rc" != 0 ] || fail "configured without a key"
grep -q "VELKARION_PACKAGE_KEYS is not set" "$work/no-key.log" || fail "the error does not name VELKARION_PACKAGE_KEYS"
grep -q "VELKARION_UNSIGNED_PACKAGES=ON" "$work/no-key.log" || fail "the error does not name the way out"
cat "$work/no-key.log" | sed -n '/CMake Error/,/^$/p'

configure bad-key -DVELKARION_PACKAGE_KEYS=04abcdef; rc=$?
[ "$rc" != 0 ] || fail "configured with a key of 8 digits"
grep -q "VELKARION_PACKAGE_KEYS: '04abcdef' has 8 hex digits" "$work/bad-key.log" || fail "bad key: no message"

configure unsigned -DVELKARION_UNSIGNED_PACKAGES=ON; rc=$?
[ "$rc" = 0 ] || { fail "VELKARION_UNSIGNED_PACKAGES=ON did not configure"; tail -20 "$work/unsigned.log"; }
grep -q "VELKARION_UNSIGNED_PACKAGES is ON" "$work/unsigned.log" || fail "no warning for an unsigned build"
rm -rf "$work"
exit $failed

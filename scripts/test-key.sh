#!/bin/bash
# The test builds' package signing key: makes an ECDSA P-256 key pair in a build folder
# once (openssl; the private key never leaves the build folder, and no key is committed)
# and prints the CMake arguments that build with it, one a line: the public key as
# VELKARION_PACKAGE_KEYS, the private key as VELKARION_TEST_SIGNING_KEY for the tests and
# the demo, which sign the packages they serve.
#   scripts/test-key.sh BUILD_DIR
set -euo pipefail
dir="${1:?build folder}"
mkdir -p "$dir"
key="$(cd "$dir" && pwd)/test-signing-key.pem"
if [ ! -s "$key" ]; then
  openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$key.tmp" 2>/dev/null
  mv "$key.tmp" "$key"
fi
# The last 65 bytes of the public key's DER are the point 04 || X || Y.
point="$(openssl pkey -in "$key" -pubout -outform DER | tail -c 65 | od -An -v -tx1 | tr -d ' \n')"
[ "${#point}" = 130 ] || { echo "test-key.sh: no P-256 point from $key" >&2; exit 1; }
printf '%s\n' "-DVELKARION_PACKAGE_KEYS=$point" "-DVELKARION_TEST_SIGNING_KEY=$key"

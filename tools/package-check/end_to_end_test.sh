#!/bin/bash
# package-check end to end: a sample package, signed with the build's test key, checks
# and extracts (exit 0, launcher present, one line naming the key that verified); a
# cut-off copy fails with the installer's outcome text as the last line (exit 1); so do
# a tampered, an unsigned and another key's package, each with its own text, unless
# another key is given with --key; a damaged package that is signed fails with the
# reader's own text. Arguments: work dir, then the command that runs package-check.
# Environment: VELK_TEST_SIGNING_KEY (the build's test key); VELK_PACKAGE_SIGN, the
# native package-sign (the windows build signs with tests/support/package_signing.py).
set -uo pipefail
work="$1"; shift
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
support="$here/../../tests/support"
rm -rf "$work" && mkdir -p "$work"
python3 "$here/../make-sample-package.py" "$work/unsigned.zip" --size-mb 2 >/dev/null || exit 1
# A Windows program reaches the Unix path P as Z:P.
drive=""; [[ "${!#}" == *.exe ]] && drive="Z:"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

sign() {  # KEY IN OUT
  if [ -n "${VELK_PACKAGE_SIGN:-}" ]; then
    "$VELK_PACKAGE_SIGN" "$1" "$2" "$3" >/dev/null
  else
    python3 "$support/package_signing.py" sign "$1" "$2" "$3"
  fi
}
key="${VELK_TEST_SIGNING_KEY:-}"
if [ -n "${VELK_UNSIGNED_BUILD:-}" ]; then  # CTest's SKIP_RETURN_CODE
  echo "skipped: a VELKARION_UNSIGNED_PACKAGES build checks no signature"; exit 77
fi
if [ -z "$key" ]; then
  echo "no VELKARION_TEST_SIGNING_KEY: configure with the arguments of scripts/test-key.sh"; exit 1
fi
sign "$key" "$work/unsigned.zip" "$work/good.zip" || fail "signing"
head -c 100000 "$work/good.zip" >"$work/damaged.zip"
key_id="$(python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import package_signing as p
print(p.key_id(p.public_point(sys.argv[2])).hex())' "$support" "$key")"

out="$("$@" --threads 2 --extract "$drive$work/out" "$drive$work/good.zip" | tr -d '\r')"; rc=$?
echo "$out"
[ "$rc" = 0 ] || fail "good package: exit $rc"
[ "$(tail -n1 <<<"$out")" = 'launcher  launcher\Launcher.exe present' ] || fail "good package: last line"
[ "$(sed -n 2p <<<"$out")" = "signature verified: ECDSA P-256 with SHA-256, key $key_id (compiled in)" ] ||
  fail "good package: no line of the verified signature"
[ "$(grep -c '^signature' <<<"$out")" = 1 ] || fail "good package: one signature line"
[ -s "$work/out/launcher/Launcher.exe" ] || fail "launcher not extracted"
[ -f "$work/out/launcher/empty.cfg" ] && [ ! -s "$work/out/launcher/empty.cfg" ] || fail "empty file"
python3 - "$work/good.zip" "$work/out" <<'PY' || fail "extracted files differ from the archive"
import os, sys, zipfile
archive, out = zipfile.ZipFile(sys.argv[1]), sys.argv[2]
wanted = {i.filename for i in archive.infolist() if not i.is_dir()}
found = {os.path.relpath(os.path.join(d, f), out).replace(os.sep, "/")
         for d, _, files in os.walk(out) for f in files}
bad = [n for n in wanted if n in found and open(os.path.join(out, n), "rb").read() != archive.read(n)]
if wanted != found or bad:
    sys.exit("differs: missing %s, extra %s, content %s" % (sorted(wanted - found), sorted(found - wanted), bad))
PY

out="$("$@" "$drive$work/damaged.zip" | tr -d '\r')"; rc=$?
echo "$out"
[ "$rc" = 1 ] || fail "damaged package: exit $rc"
last="$(tail -n1 <<<"$out")"
[[ "$last" == "zip.eocd: "*":system:11" ]] || fail "damaged package: last line '$last'"

# Refused by the signature check: exit 1, its text as the last line, no table.
expect_refused() {  # what, expected last line pattern, package-check arguments...
  local what="$1" pattern="$2"; shift 2
  out="$("${checker[@]}" "$@" | tr -d '\r')"; rc=$?
  echo "$out"
  [ "$rc" = 1 ] || fail "$what: exit $rc"
  last="$(tail -n1 <<<"$out")"
  [[ "$last" == $pattern ]] || fail "$what: last line '$last'"
  ! grep -q '^method' <<<"$out" || fail "$what: read before the signature verified"
}
checker=("$@")
python3 - "$work/good.zip" "$work/tampered.zip" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[len(data) // 2] ^= 1
open(sys.argv[2], "wb").write(bytes(data))
PY
expect_refused "tampered package" "pkg.signature: *:system:-2146893818" "$drive$work/tampered.zip"
expect_refused "unsigned package" "pkg.signature.missing: *:system:-2146762496" "$drive$work/unsigned.zip"
python3 "$support/package_signing.py" key "$work/other.pem"
openssl pkey -in "$work/other.pem" -pubout -out "$work/other.pub.pem"
sign "$work/other.pem" "$work/unsigned.zip" "$work/other.zip" || fail "signing with another key"
expect_refused "another key's package" "pkg.signature.key: *:system:-2146893811" "$drive$work/other.zip"
tail -c 82 "$work/good.zip" >"$work/block"
cat "$work/good.zip" "$work/block" >"$work/two-blocks.zip"
expect_refused "two blocks" "pkg.signature.trailing: *:system:11" "$drive$work/two-blocks.zip"

# With the other key's public key file: that key, and only it, is trusted.
out="$("$@" --key "$drive$work/other.pub.pem" "$drive$work/other.zip" | tr -d '\r')"; rc=$?
[ "$rc" = 0 ] || fail "--key: exit $rc"
grep -q "^signature verified: ECDSA P-256 with SHA-256, key [0-9a-f]\{16\} (key file $drive$work/other.pub.pem)\$" <<<"$out" ||
  fail "--key: the key file is not named"
expect_refused "--key, the test key's package" "pkg.signature.key: *" --key "$drive$work/other.pub.pem" "$drive$work/good.zip"
# Read without checking, as a publisher checks a package before signing it.
out="$("$@" --unsigned "$drive$work/unsigned.zip" | tr -d '\r')"; rc=$?
[ "$rc" = 0 ] && grep -qx 'signature not checked (--unsigned)' <<<"$out" || fail "--unsigned: exit $rc"

# Damaged but signed: the signature verifies, then the reader's own text.
python3 - "$work/crc.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1] + ".tmp", "w") as z:
    z.writestr("file.txt", b"original", zipfile.ZIP_STORED)
open(sys.argv[1], "wb").write(open(sys.argv[1] + ".tmp", "rb").read().replace(b"original", b"damaged!"))
PY
sign "$key" "$work/crc.zip" "$work/crc-signed.zip" || fail "signing the damaged package"
out="$("$@" "$drive$work/crc-signed.zip" | tr -d '\r')"; rc=$?
echo "$out"
[ "$rc" = 1 ] || fail "damaged signed package: exit $rc"
[[ "$(tail -n1 <<<"$out")" == "zip.crc: "*":system:23" ]] || fail "damaged signed package: last line"
grep -q '^signature verified' <<<"$out" || fail "damaged signed package: the signature is checked first"

out="$("$@" "$drive$work/missing.zip" | tr -d '\r')"; rc=$?
[ "$rc" = 1 ] || fail "missing file: exit $rc"

# Nothing listens on port 1: the downloader's own text ends the output.
out="$("$@" "http://127.0.0.1:1/Launcher-Setup.zip" | tr -d '\r')"; rc=$?
echo "$out"
[ "$rc" = 1 ] || fail "unreachable URL: exit $rc"
last="$(tail -n1 <<<"$out")"
[[ "$last" == "WinHttpSendRequest failed" || "$last" == "URL downloads need the Windows build" ]] ||
    fail "unreachable URL: last line '$last'"
exit $failed

#!/bin/bash
# A corpus of packages, re-signed, reads as before: for every package of the reader's
# fixtures (tests/package/make_fixtures.py: Python's zipfile, Info-ZIP, 7-Zip; with a
# 64 KiB comment, a comment of Info-ZIP's, bytes in front) and of the packages made to
# hurt the installer (bench/make_hostile_packages.py), package-check on the package signed
# with the build's test key says what it said of the package read without a signature
# (--unsigned): the same lines, exit code and last line, with one line added naming the
# key that verified. A package that cannot be signed (no end record) reads with the
# reader's own text, signed or not. Arguments: work dir, then the command that runs
# package-check. Environment as end_to_end_test.sh.
set -uo pipefail
work="$1"; shift
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$here/../.."
rm -rf "$work" && mkdir -p "$work/corpus" "$work/signed"
drive=""; [[ "${!#}" == *.exe ]] && drive="Z:"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
key="${VELK_TEST_SIGNING_KEY:-}"
if [ -n "${VELK_UNSIGNED_BUILD:-}" ]; then  # CTest's SKIP_RETURN_CODE
  echo "skipped: a VELKARION_UNSIGNED_PACKAGES build checks no signature"; exit 77
fi
if [ -z "$key" ]; then
  echo "no VELKARION_TEST_SIGNING_KEY: configure with the arguments of scripts/test-key.sh"; exit 1
fi

sign() {  # IN OUT
  if [ -n "${VELK_PACKAGE_SIGN:-}" ]; then
    "$VELK_PACKAGE_SIGN" "$key" "$1" "$2"
  else
    python3 "$root/tests/support/package_signing.py" sign "$key" "$1" "$2"
  fi
}

python3 "$root/tests/package/make_fixtures.py" "$work/fixtures" >/dev/null || exit 1
cp "$work/fixtures"/*.zip "$work/corpus/"
python3 "$root/bench/make_hostile_packages.py" "$work/corpus" >/dev/null || exit 1
python3 "$here/../make-sample-package.py" "$work/corpus/sample.zip" --size-mb 1 >/dev/null || exit 1
# Damage of the kinds a download suffers: cut off, and cut off in the directory.
head -c 30000 "$work/corpus/sample.zip" >"$work/corpus/cut-short.zip"
python3 - "$work/corpus/sample.zip" "$work/corpus/directory-cut.zip" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
at = data.rfind(b"PK\x01\x02")
open(sys.argv[2], "wb").write(data[:at + 10] + data[-22:])
PY
: >"$work/corpus/empty.zip"

# The run's lines without what differs by nature: the package's size and the times.
normalised() { tr -d '\r' | sed -E 's/^(package +).* \([0-9]+ bytes\)$/\1P/; s/ in [0-9.]+ ms$/ in T ms/' | grep -v '^signature '; }

count=0
for package in "$work/corpus"/*.zip; do
  name="$(basename "$package")"
  count=$((count + 1))
  raw="$("$@" --unsigned "$drive$package" | tr -d '\r')"; before_rc=$?
  before="$(normalised <<<"$raw")"
  if sign "$package" "$work/signed/$name" >"$work/sign.log" 2>&1; then
    raw="$("$@" "$drive$work/signed/$name" | tr -d '\r')"; after_rc=$?
    after="$(normalised <<<"$raw")"
    [ "$(grep -c '^signature verified: ECDSA P-256 with SHA-256, key [0-9a-f]\{16\} (compiled in)$' <<<"$raw")" = 1 ] ||
      fail "$name: no line of the verified signature"
  else
    # Not signable (no end record): the check of the package as it is gives the reader's
    # text, and package-sign gives the same.
    signer_last="$(tail -n1 "$work/sign.log")"
    raw="$("$@" "$drive$package" | tr -d '\r')"; after_rc=$?
    after="$(normalised <<<"$raw")"
    [[ "$(tail -n1 <<<"$raw")" == zip.* ]] || fail "$name: not signable, yet read: $(tail -n1 <<<"$raw")"
    if [ -n "${VELK_PACKAGE_SIGN:-}" ]; then  # the publisher's tool says it as the reader does
      [ "$(tail -n1 <<<"$raw")" = "$signer_last" ] || fail "$name: the signer said '$signer_last'"
    fi
  fi
  if [ "$before" != "$after" ] || [ "$before_rc" != "$after_rc" ]; then
    fail "$name reads otherwise once signed (exit $before_rc, then $after_rc)"
    diff <(echo "$before") <(echo "$after") | head -10
  else
    printf '%-28s exit %s  %s\n' "$name" "$after_rc" "$(tail -n1 <<<"$after")"
  fi
done
[ "$count" -ge 20 ] || fail "only $count packages in the corpus"
exit $failed

#!/usr/bin/env python3
"""Signed packages for the signature tests, signed with openssl through
tests/support/package_signing.py (an implementation apart from the one under test).

Usage: make_signed_fixtures.py OUTDIR

OUTDIR/key-a.hex, key-b.hex      two keys' public points (130 hex digits); their ids in
OUTDIR/key-a.id, key-b.id        (16 hex digits) and PEM public keys in key-a.pub.pem
OUTDIR/key-p384.pub.pem          a public key of another curve, which is no key here
OUTDIR/unsigned.zip              a small package (stored and deflate entries)
OUTDIR/signed-a.zip              unsigned.zip signed with key A
OUTDIR/signed-b.zip              unsigned.zip signed with key B
OUTDIR/commented.zip             unsigned.zip behind 100 bytes of something else, with a
                                 comment of its own; commented-a.zip signed with key A
OUTDIR/damaged-a.zip             a package whose entry fails its CRC, signed with key A
"""
import os
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import package_signing  # noqa: E402


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def main(out):
    os.makedirs(out, exist_ok=True)
    keys = {}
    for name in ("a", "b"):
        key = package_signing.make_key(os.path.join(out, "key-%s.pem" % name))
        point = package_signing.public_point(key)
        keys[name] = key
        write(os.path.join(out, "key-%s.hex" % name), point.hex().encode() + b"\n")
        write(os.path.join(out, "key-%s.id" % name), package_signing.key_id(point).hex().encode() + b"\n")
        subprocess.run(["openssl", "pkey", "-in", key, "-pubout", "-out", os.path.join(out, "key-%s.pub.pem" % name)],
                       check=True)
    p384 = os.path.join(out, "key-p384.pem")
    if not os.path.exists(p384):
        subprocess.run(["openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-384", "-out", p384],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["openssl", "pkey", "-in", p384, "-pubout", "-out", os.path.join(out, "key-p384.pub.pem")], check=True)

    unsigned = os.path.join(out, "unsigned.zip")
    with zipfile.ZipFile(unsigned, "w") as z:
        z.writestr(zipfile.ZipInfo("launcher/Launcher.exe", (2024, 1, 1, 0, 0, 0)), b"MZ launcher\n" * 20,
                   compress_type=zipfile.ZIP_DEFLATED)
        z.writestr(zipfile.ZipInfo("launcher/data/levels.txt", (2024, 1, 1, 0, 0, 0)), b"level 1\nlevel 2\n",
                   compress_type=zipfile.ZIP_STORED)
    with open(unsigned, "rb") as f:
        package = f.read()
    write(os.path.join(out, "signed-a.zip"), package_signing.sign(package, keys["a"]))
    write(os.path.join(out, "signed-b.zip"), package_signing.sign(package, keys["b"]))

    commented = os.path.join(out, "commented.zip")
    with zipfile.ZipFile(commented + ".tmp", "w") as z:
        z.writestr(zipfile.ZipInfo("readme.txt", (2024, 1, 1, 0, 0, 0)), b"read me\n" * 10,
                   compress_type=zipfile.ZIP_DEFLATED)
        z.comment = b"a comment of the package's own"
    with open(commented + ".tmp", "rb") as f:
        body = b"#" * 100 + f.read()
    os.remove(commented + ".tmp")
    write(commented, body)
    write(os.path.join(out, "commented-a.zip"), package_signing.sign(body, keys["a"]))

    damaged = os.path.join(out, "damaged.zip")
    with zipfile.ZipFile(damaged, "w") as z:
        z.writestr(zipfile.ZipInfo("file.txt", (2024, 1, 1, 0, 0, 0)), b"original", compress_type=zipfile.ZIP_STORED)
    with open(damaged, "rb") as f:
        data = f.read().replace(b"original", b"damaged!")
    os.remove(damaged)
    write(os.path.join(out, "damaged-a.zip"), package_signing.sign(data, keys["a"]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

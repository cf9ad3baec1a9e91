#!/usr/bin/env python3
"""Packages for the install tests, written by Python's zipfile.

  make_packages.py LAUNCHER_EXE OUT_DIR [SIGNING_KEY]

Signed with SIGNING_KEY (the build's test key, VELKARION_TEST_SIGNING_KEY) when given:
  launcher.zip  the sample launcher at launcher/Launcher.exe with data files beside it
                (stored, deflate and bzip2 entries, a directory entry, a UTF-8 name)
  blocked.zip   two small files; the tests make one of them unwritable
  damaged.zip   launcher.zip with its end record cut off
and, with a key, the packages that the signature check refuses, each listed with the
identifier and code it is refused with in OUT_DIR/refused.txt ("NAME IDENTIFIER CODE"):
  unsigned.zip, entry-byte.zip, directory-byte.zip, end-record-byte.zip, block-byte.zip,
  other-key.zip, truncated-block.zip, trailing.zip, two-blocks.zip, damaged-signed.zip
  (a signed package whose entry fails its CRC: the reader's own refusal)
"""
import os
import struct
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import package_signing  # noqa: E402

BAD_SIGNATURE, NO_KEY, NO_SIGNATURE, BAD_FORMAT = -2146893818, -2146893811, -2146762496, 11


def data(n, seed):
    return bytes((i * seed + i // 7) % 256 for i in range(n))


def write(path, body):
    with open(path + ".tmp", "wb") as f:
        f.write(body)
    os.replace(path + ".tmp", path)


def flipped(body, at):
    return body[:at] + bytes([body[at] ^ 0x01]) + body[at + 1:]


def refused_packages(out, signed, unsigned, key):
    """name -> (bytes, identifier, code) for every way the signature check refuses."""
    end = package_signing.find_end_record(signed)
    block = end + 22
    directory_size, directory_offset = struct.unpack_from("<II", signed, end + 12)
    levels = signed.find(data(300000, 13)[:64])  # a stored entry's data
    other_key = package_signing.make_key(os.path.join(out, "other-key.pem"))
    cut = signed[:-10]
    cut = cut[:end + 20] + struct.pack("<H", package_signing.BLOCK_SIZE - 10) + cut[end + 22:]
    with zipfile.ZipFile(os.path.join(out, "crc.zip.tmp"), "w") as z:
        z.writestr("launcher/original.txt", b"original", zipfile.ZIP_STORED)
    with open(os.path.join(out, "crc.zip.tmp"), "rb") as f:
        crc_damaged = f.read().replace(b"original", b"damaged!")
    os.remove(os.path.join(out, "crc.zip.tmp"))
    return {
        "unsigned.zip": (unsigned, "pkg.signature.missing", NO_SIGNATURE),
        "entry-byte.zip": (flipped(signed, levels + 1000), "pkg.signature", BAD_SIGNATURE),
        "directory-byte.zip": (flipped(signed, directory_offset + 46), "pkg.signature", BAD_SIGNATURE),
        "end-record-byte.zip": (flipped(signed, end + 16), "pkg.signature", BAD_SIGNATURE),
        "block-byte.zip": (flipped(signed, block + 40), "pkg.signature", BAD_SIGNATURE),
        "other-key.zip": (package_signing.sign(unsigned, other_key), "pkg.signature.key", NO_KEY),
        "truncated-block.zip": (cut, "pkg.signature.block", BAD_FORMAT),
        "trailing.zip": (signed + b"\0", "pkg.signature.trailing", BAD_FORMAT),
        "two-blocks.zip": (signed + signed[block:], "pkg.signature.trailing", BAD_FORMAT),
        "damaged-signed.zip": (package_signing.sign(crc_damaged, key), "zip.crc", 23),
    }


def main(launcher, out, key=None):
    os.makedirs(out, exist_ok=True)
    with open(launcher, "rb") as f:
        exe = f.read()
    full = os.path.join(out, "launcher.zip")
    with zipfile.ZipFile(full + ".tmp", "w") as z:
        z.writestr("launcher/Launcher.exe", exe, zipfile.ZIP_DEFLATED)
        z.writestr("launcher/data/", b"")
        z.writestr("launcher/data/levels.bin", data(300000, 13), zipfile.ZIP_STORED)
        z.writestr("launcher/data/text.txt", b"launcher data\n" * 500, zipfile.ZIP_BZIP2)
        z.writestr("launcher/data/n\u00e4me.txt", "\u00e4\n".encode(), zipfile.ZIP_DEFLATED)
        z.writestr("readme.txt", b"", zipfile.ZIP_STORED)
    with open(full + ".tmp", "rb") as f:
        unsigned = f.read()
    os.remove(full + ".tmp")
    whole = package_signing.sign(unsigned, key) if key else unsigned
    write(full, whole)
    blocked = os.path.join(out, "blocked.zip")
    with zipfile.ZipFile(blocked + ".tmp", "w") as z:
        z.writestr("first.txt", b"first", zipfile.ZIP_DEFLATED)
        z.writestr("blocked.txt", b"blocked", zipfile.ZIP_DEFLATED)
    with open(blocked + ".tmp", "rb") as f:
        body = f.read()
    os.remove(blocked + ".tmp")
    write(blocked, package_signing.sign(body, key) if key else body)
    write(os.path.join(out, "damaged.zip"), whole[:-30])
    lines = []
    if key:
        for name, (body, identifier, code) in refused_packages(out, whole, unsigned, key).items():
            write(os.path.join(out, name), body)
            lines.append("%s %s %d\n" % (name, identifier, code))
    write(os.path.join(out, "refused.txt"), "".join(lines).encode())
    return 0


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*[a for a in sys.argv[1:] if a]))

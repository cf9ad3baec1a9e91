#!/usr/bin/env python3
"""The package signature for test fixtures, in Python with the openssl command: a second
implementation of installer/package/signature_block.h beside the publisher's
package-sign (which the windows build has no native copy of), so the fixtures of every
build can sign what they serve.

    package_signing.py sign KEY.pem PACKAGE [OUT]   sign in place or into OUT
    package_signing.py point KEY.pem                the public point in hex
    package_signing.py key KEY.pem                  make a P-256 private key (once)

Block, version 1 (82 bytes, the end record's whole comment): "VELKSIGN", version 1,
algorithm 1 (ECDSA P-256, SHA-256), the key id (the first 8 bytes of SHA-256 over the
point 04 || X || Y), r || s; signed: every byte before the comment, the end record's 22
bytes included (their comment length reads 82).
"""
import hashlib
import os
import struct
import subprocess
import sys

MAGIC = b"VELKSIGN"
BLOCK_SIZE = 82
TAIL_WINDOW = 65536 + 1024


def make_key(path):
    if not os.path.exists(path):
        subprocess.run(["openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256",
                        "-out", path], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return path


def public_point(key):
    der = subprocess.run(["openssl", "pkey", "-in", key, "-pubout", "-outform", "DER"], check=True,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    point = der[-65:]
    assert len(der) == 91 and point[0] == 4, "not a P-256 key: " + key
    return point


def key_id(point):
    return hashlib.sha256(point).digest()[:8]


def find_end_record(package):
    """The reader's search: in the last 66560 bytes, the end record nearest the end whose
    comment fits before the package's end. None if there is none."""
    start = max(0, len(package) - TAIL_WINDOW)
    window = package[start:]
    for n in range(len(window) - 22, -1, -1):
        if window[n:n + 4] == b"PK\x05\x06":
            (comment,) = struct.unpack_from("<H", window, n + 20)
            if n + 22 + comment <= len(window):
                return start + n
    return None


def der_to_raw(der):
    """ECDSA-Sig-Value (SEQUENCE of two INTEGERs) to r || s, 32 bytes each."""
    assert der[0] == 0x30
    at = 2 if der[1] < 0x80 else 2 + (der[1] & 0x7F)
    out = b""
    for _ in range(2):
        assert der[at] == 0x02
        length = der[at + 1]
        value = int.from_bytes(der[at + 2:at + 2 + length], "big")
        out += value.to_bytes(32, "big")
        at += 2 + length
    return out


def sign_bytes(data, key):
    der = subprocess.run(["openssl", "dgst", "-sha256", "-sign", key, "-binary"], input=data, check=True,
                         stdout=subprocess.PIPE).stdout
    return der_to_raw(der)


def signed_prefix(package):
    """Everything up to the end record's end, its comment length set to the block's."""
    at = find_end_record(package)
    if at is None:
        raise ValueError("no end record")
    return package[:at + 20] + struct.pack("<H", BLOCK_SIZE)


def block(key_id_bytes, signature, version=1, algorithm=1):
    return MAGIC + bytes([version, algorithm]) + key_id_bytes + signature


def sign(package, key):
    """The package signed with the private key file `key`; a comment it had is replaced."""
    prefix = signed_prefix(package)
    for _ in range(8):
        out = prefix + block(key_id(public_point(key)), sign_bytes(prefix, key))
        if find_end_record(out) == len(prefix) - 22:  # the block hides no end record
            return out
    raise RuntimeError("no signature without an end record's signature in it")


def sign_file(key, path, out=None):
    """sign() for a file, read in pieces: packages of gigabytes are never held whole."""
    size = os.path.getsize(path)
    with open(path, "rb") as f:
        f.seek(max(0, size - TAIL_WINDOW))
        tail = f.read()
    at = find_end_record(tail)
    if at is None:
        raise ValueError("no end record")
    prefix_size = size - len(tail) + at + 22
    comment_length = struct.pack("<H", BLOCK_SIZE)

    def pieces():
        with open(path, "rb") as f:
            left = prefix_size - 2
            while left:
                piece = f.read(min(left, 1 << 24))
                left -= len(piece)
                yield piece
        yield comment_length

    for _ in range(8):
        signer = subprocess.Popen(["openssl", "dgst", "-sha256", "-sign", key, "-binary"], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE)
        for piece in pieces():
            signer.stdin.write(piece)
        der, _ = signer.communicate()
        if signer.returncode:
            raise RuntimeError("openssl dgst failed")
        signature_block = block(key_id(public_point(key)), der_to_raw(der))
        if find_end_record(tail[:at + 20] + comment_length + signature_block) == at:
            break
    else:
        raise RuntimeError("no signature without an end record's signature in it")
    target = out or path
    with open(target + ".signing", "wb") as f:
        for piece in pieces():
            f.write(piece)
        f.write(signature_block)
    os.replace(target + ".signing", target)


def main(args):
    if len(args) in (3, 4) and args[0] == "sign":
        sign_file(args[1], args[2], args[3] if len(args) == 4 else None)
        return 0
    if len(args) == 2 and args[0] == "point":
        print(public_point(args[1]).hex())
        return 0
    if len(args) == 2 and args[0] == "key":
        make_key(args[1])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

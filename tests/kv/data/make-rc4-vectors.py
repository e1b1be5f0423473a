#!/usr/bin/env python3
# Writes rc4-rfc6229.txt: the keystream rows of RFC 6229 (both key sets, every
# key length, every published offset), computed with the RC4 of the Python
# "cryptography" package.
from cryptography.hazmat.decrepit.ciphers.algorithms import ARC4
from cryptography.hazmat.primitives.ciphers import Cipher

offsets = [0, 16, 240, 256, 496, 512, 752, 768, 1008, 1024, 1520, 1536, 2032, 2048, 3056, 3072, 4080, 4096]
second = bytes.fromhex("1ada31d5cf688221c109163908ebe51debb46227c6cc8b37641910833222772a")
keys = [bytes(range(1, n + 1)) for n in (5, 7, 8, 10, 16, 24, 32)]
keys += [second[-n:] for n in (5, 7, 8, 10, 16, 24, 32)]

with open("rc4-rfc6229.txt", "w") as out:
    out.write("# key offset keystream (RFC 6229); made by make-rc4-vectors.py\n")
    for key in keys:
        stream = Cipher(ARC4(key), mode=None).encryptor().update(bytes(4112))
        for o in offsets:
            out.write(f"{key.hex()} {o} {stream[o:o + 16].hex()}\n")

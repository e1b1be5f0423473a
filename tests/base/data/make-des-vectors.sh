#!/usr/bin/env bash
# Writes des-vectors.txt: standard FIPS 46 DES (OpenSSL's des-ecb) of random
# blocks under random keys, plus the FIPS 81 / textbook example. The keys are
# in the standard bit order; the tests bit-reverse each key byte for desSetKey.
set -euo pipefail
cd "$(dirname "$0")"
des() { echo -n "$2" | xxd -r -p | openssl enc -des-ecb -K "$1" -nopad -provider legacy -provider default | xxd -p; }
{
  echo "# key plaintext ciphertext (standard DES, hex); made by make-des-vectors.sh"
  echo "133457799bbcdff1 0123456789abcdef $(des 133457799bbcdff1 0123456789abcdef)"
  for _ in $(seq 40); do
    key=$(openssl rand -hex 8)
    plain=$(openssl rand -hex 8)
    echo "$key $plain $(des "$key" "$plain")"
  done
} >des-vectors.txt

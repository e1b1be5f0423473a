#!/usr/bin/env bash
# Writes des-vectors.txt: element texts enciphered by OpenSSL's DES-ECB, the
# way the design tool stores encrypted elements (plain text padded with NUL
# bytes to whole 8-byte blocks, no other padding), so the reader's decryption
# is checked against an independent implementation. Run from anywhere:
#   tests/xml/data/make-des-vectors.sh
# OpenSSL 3 keeps single DES in its legacy provider.
#
# The application's DES takes its key bytes as remote-framebuffer
# authentication does, low bit first; standard DES (OpenSSL) reads them top
# bit first, so OpenSSL is given each key byte with its bits reversed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$here/des-vectors.txt

reversed_key_hex() { # ASCII key -> hex of its bytes, each bit-reversed
  local key=$1 out="" i b r j
  for (( i = 0; i < ${#key}; i++ )); do
    printf -v b '%d' "'${key:i:1}"
    r=0
    for (( j = 0; j < 8; j++ )); do r=$(( (r << 1) | ((b >> j) & 1) )); done
    printf -v out '%s%02x' "$out" "$r"
  done
  printf '%s' "$out"
}

vector() { # key plain
  local key=$1 plain=$2 keyhex padded cipher
  keyhex=$(reversed_key_hex "$key")
  padded=$(printf '%s' "$plain" | xxd -p | tr -d '\n')
  while [ $(( ${#padded} % 16 )) -ne 0 ] || [ -z "$padded" ]; do padded+=00; done
  cipher=$(printf '%s' "$padded" | xxd -r -p \
    | openssl enc -des-ecb -nopad -K "$keyhex" -provider legacy -provider default | xxd -p | tr -d '\n')
  printf '%s %s %s\n' "$key" "$padded" "$cipher"
}

{
  echo "# key plain-hex cipher-hex (openssl enc -des-ecb -nopad, key bytes bit-reversed; plain NUL-padded to 8-byte blocks)"
  vector PanelKey "Secret"
  vector PanelKey "exactly8"
  vector PanelKey "Job 4711 Kitchen"
  vector PanelKey "Living room lights, scene 3 of 12 (evening)"
  vector PanelKey "a<b & c>d"
  vector PanelKey "Küche"
  vector PanelKey "STARTUP-1"
  vector Key2Test "Secret"
  vector Key2Test "Another key, another text"
} >"$out"
echo "wrote $out"

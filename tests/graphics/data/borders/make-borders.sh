#!/usr/bin/env bash
# Makes the border bitmap fixtures with ImageMagick: every piece of the border
# "frame" as a plain RGB bitmap and as an RGBA alpha bitmap, each piece a size
# of its own so that a test can tell which file went where.
set -euo pipefail
cd "$(dirname "$0")"
pieces=(l:1x3 r:2x3 t:3x1 b:3x2 tl:1x1 tr:2x1 bl:1x2 br:2x2)
for piece in "${pieces[@]}"; do
  suffix=${piece%%:*}
  size=${piece#*:}
  convert -size "$size" xc:'#c08040' -strip PNG24:"frame_${suffix}.png"
  convert -size "$size" xc:'rgba(32,64,128,0.5)' -strip PNG32:"frame_${suffix}_alpha.png"
done
# Not a picture: the decoder refuses it.
printf 'not a png\n' > broken.png

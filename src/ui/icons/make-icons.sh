#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Draws the application icon at 16, 24, 32, 48, 64, 128 and 256 pixels (resource
# 128 takes 16, 24, 32, 48 and 256; the installed hicolor theme takes all):
# a rounded dark-blue tile with a cascade of stepped bars, one per stage
# (eight from 32 pixels up, four below, where eight would blur together).
# Needs ImageMagick's convert. Writes sorvex-<size>.png next to this script.
set -euo pipefail
cd "$(dirname "$0")"

colours=("#ffd166" "#f4a259" "#ef6f6c" "#d16ba5" "#8c7ae6" "#5aa9e6" "#4ecdc4" "#9be564")

for size in 16 24 32 48 64 128 256; do
  if [ "$size" -ge 32 ]; then bars=8; else bars=4; fi
  draw=$(awk -v s="$size" -v n="$bars" -v cols="${colours[*]}" 'BEGIN {
    split(cols, c, " ");
    r = s * 0.18;
    printf "fill #17324f roundrectangle 0,0 %.2f,%.2f %.2f,%.2f ", s - 1, s - 1, r, r;
    m = s * 0.16; w = s - 2 * m;
    # whole pixels, so that the small sizes stay sharp
    pitch = int(w / n + 0.5); h = int(pitch * (n == 8 ? 0.72 : 0.66) + 0.5);
    top = int((s - n * pitch) / 2 + (pitch - h) / 2);
    bw = int(w * 0.62 + 0.5); shift = (w - bw) / (n - 1);
    for (i = 0; i < n; i++) {
      x0 = int(m + i * shift + 0.5); y0 = top + i * pitch;
      printf "fill %s rectangle %d,%d %d,%d ", c[1 + i * 8 / n], x0, y0, x0 + bw - 1, y0 + h - 1;
    }
  }')
  convert -size "${size}x${size}" xc:none -stroke none -draw "$draw" \
    -define png:exclude-chunks=date,time -strip "PNG32:sorvex-${size}.png"
done

#!/usr/bin/env bash
# Draws the splash page's loading animation, public/ostrelle.gif: twelve dots on a ring, the
# strongest one stepping round by one dot a frame, the others fading behind it; loops for ever.
# Needs ImageMagick. Run it again only to change the picture; the GIF is committed.
set -euo pipefail
cd "$(dirname "$0")/.."

size=96          # picture width and height, pixels
dots=12          # dots on the ring, and frames in the loop
ring=34          # ring radius
dot=7            # radius of the leading dot
delay=8          # hundredths of a second per frame

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

c=$((size / 2))
for ((frame = 0; frame < dots; frame++)); do
  draw=()
  for ((i = 0; i < dots; i++)); do
    # age 0 is the leading dot; older dots are paler and smaller
    age=$(((frame - i + dots) % dots))
    read -r x y r shade < <(awk -v i="$i" -v n="$dots" -v c="$c" -v R="$ring" -v d="$dot" -v a="$age" 'BEGIN {
      t = 2 * 3.14159265358979 * i / n - 3.14159265358979 / 2
      printf "%.2f %.2f %.2f %d\n", c + R * cos(t), c + R * sin(t), d * (1 - a / (n * 1.6)), 188 + (240 - 188) * a / (n - 1)
    }')
    other=$(((shade - 188) * 240 / 52))   # green and blue: 0 for the leading dot, 240 for the oldest
    draw+=(-fill "rgb($shade,$other,$other)" -draw "circle $x,$y $(awk -v x="$x" -v r="$r" 'BEGIN { printf "%.2f", x + r }'),$y")
  done
  convert -size "${size}x${size}" xc:white "${draw[@]}" "$(printf '%s/frame-%02d.png' "$work" "$frame")"
done

convert -delay "$delay" -loop 0 "$work"/frame-*.png -layers Optimize public/ostrelle.gif
echo "wrote public/ostrelle.gif"

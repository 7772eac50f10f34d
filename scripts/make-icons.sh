#!/usr/bin/env bash
# Draws the packaging icons and the window icon's RGBA bytes from the maker's mark.
# The results are committed; run this again only when the mark changes.
set -euo pipefail
# rsvg-convert is not among what scripts/setup installs, since only this script needs it.
command -v rsvg-convert >/dev/null 2>&1 || {
  echo "make-icons.sh needs rsvg-convert: sudo apt-get install librsvg2-bin" >&2
  exit 1
}
cd "$(dirname "$0")/../native/icons"
rsvg-convert -w 32 -h 32 mark.svg -o 32x32.png
rsvg-convert -w 128 -h 128 mark.svg -o 128x128.png
rsvg-convert -w 256 -h 256 mark.svg -o 128x128@2x.png
rsvg-convert -w 512 -h 512 mark.svg -o /tmp/mark-512.png
convert 32x32.png 128x128.png 128x128@2x.png icon.ico
# ICNS: a header and one PNG entry per size (ic07 128 px, ic08 256 px, ic09 512 px)
node -e '
const fs = require("fs");
const entries = [["ic07", "128x128.png"], ["ic08", "128x128@2x.png"], ["ic09", "/tmp/mark-512.png"]]
  .map(([type, file]) => {
    const png = fs.readFileSync(file), head = Buffer.alloc(8);
    head.write(type, 0, "ascii"); head.writeUInt32BE(png.length + 8, 4);
    return Buffer.concat([head, png]);
  });
const head = Buffer.alloc(8);
head.write("icns", 0, "ascii");
head.writeUInt32BE(8 + entries.reduce((n, e) => n + e.length, 0), 4);
fs.writeFileSync("icon.icns", Buffer.concat([head, ...entries]));
'
convert 32x32.png -depth 8 rgba:window-icon.rgba
rm -f /tmp/mark-512.png

#!/usr/bin/env bash
# The icons the build renders, against the original 32x32 drawing (ui/sdvigusha.xpm): each has
# the size it claims and is the drawing sampled at its pixels' centres, so 32 pixels is the
# drawing itself, every multiple of 32 its pixels as squares, and no size blurred; the icon
# files hold exactly their sizes; the maskable icon keeps its drawing inside the circle a
# launcher may cut it to; no PNG carries a time stamp or text.
#   icons_test.sh ICONS_DIR SOURCE_DIR
set -euo pipefail
icons=$1
xpm=$2/ui/sdvigusha.xpm
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
background='#f0f0f0'

# shellcheck source=../../testkit/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../testkit/check.sh"

# The pixels of an image, or of one picture of an icon file, as RGBA bytes.
pixels() { convert "$1" -depth 8 rgba:-; }
# The original drawing at SIZE pixels, each sampled at its centre.
drawing() { convert "$xpm" -filter point -resize "$1x$1" -depth 8 rgba:-; }
same_pixels() { cmp -s <(pixels "$1") <(drawing "$2"); }
has_size() { [[ $(identify -format '%w %h' "$1") == "$2 $2" ]]; }
# ImageMagick names the chunks it finds; rsvg-convert writes neither.
no_stamp() { ! identify -verbose "$1" | grep -q 'png:tIME\|png:text'; }

# file                                  size
pngs="
hicolor:sdvigusha-16.png                16
hicolor:sdvigusha-22.png                22
hicolor:sdvigusha-24.png                24
hicolor:sdvigusha-32.png                32
hicolor:sdvigusha-48.png                48
hicolor:sdvigusha-64.png                64
hicolor:sdvigusha-128.png               128
hicolor:sdvigusha-256.png               256
hicolor:sdvigusha-512.png               512
windows:sdvigusha-20.png                20
windows:sdvigusha-40.png                40
web:web/icon-192.png                    192
web:web/icon-512.png                    512
"
while read -r name size; do
    [[ -n $name ]] || continue
    file=$icons/${name#*:}
    if [[ ! -f $file ]]; then
        check "$file exists" false
        continue
    fi
    check "$file is ${size}x$size" has_size "$file" "$size"
    check "$file is the drawing at $size pixels" same_pixels "$file" "$size"
    check "$file has no time stamp or text" no_stamp "$file"
done <<<"$pngs"

# The 32 pixels one is the original: compared as it is, not scaled.
check "the 32x32 icon is the original drawing" cmp -s <(pixels "$icons/sdvigusha-32.png") \
    <(pixels "$xpm")

# file              | sizes, in order          | the PNG-compressed ones
icos="
sdvigusha.ico       | 16 20 24 32 40 48 64 256 | 256
web/favicon.ico     | 16 32 48                 |
"
while IFS='|' read -r name sizes compressed; do
    name=${name%% *}
    [[ -n $name ]] || continue
    file=$icons/$name
    if [[ ! -f $file ]]; then
        check "$file exists" false
        continue
    fi
    read -r -a wanted <<<"$sizes"
    listed=$(icotool -l "$file" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' |
        tr '\n' ' ')
    want=$(for size in "${wanted[@]}"; do printf '%sx%s ' "$size" "$size"; done)
    check "$file holds ${wanted[*]} (holds $listed)" test "$listed" = "$want"
    [[ $listed == "$want" ]] || continue
    read -r -a compressed <<<"$compressed"
    for index in "${!wanted[@]}"; do
        size=${wanted[index]}
        check "$file's ${size}x$size is the drawing" same_pixels "${file}[$index]" "$size"
        format=$(identify -format '%m' "${file}[$index]")
        if [[ " ${compressed[*]} " == *" $size "* ]]; then
            check "$file's ${size}x$size is PNG-compressed" test "$format" = PNG
        fi
    done
done <<<"$icos"

# The maskable icon: a square drawing in the middle, the background all around, and the
# drawing's corners inside the circle of 80 % of the width.
maskable=$icons/web/icon-maskable-512.png
if [[ -f $maskable ]]; then
    check "$maskable is 512x512" has_size "$maskable" 512
    check "$maskable has no time stamp or text" no_stamp "$maskable"
    corner=$(convert "$maskable" -format '%[hex:u.p{0,0}]' info:)
    check "$maskable's corner is the background $background (it is #$corner)" \
        test "#${corner,,}" = "$background"
    read -r w h x y <<<"$(convert "$maskable" -trim -format '%w %h %X %Y' info:)"
    x=${x#+} y=${y#+}
    check "its drawing is a square of whole pixels of the original (${w}x$h)" \
        test $((w == h && w % 32 == 0)) = 1
    check "its drawing is in the middle (at $x,$y)" test $((2 * x + w == 512 && 2 * y + h == 512)) = 1
    # The farthest point of the drawing, from the centre, within 204.8 = 1024/5 pixels.
    dx=$((256 - x)) dy=$((256 - y))
    check "its drawing's corners are inside the safe circle" \
        test $((25 * (dx * dx + dy * dy))) -le $((1024 * 1024))
    convert "$maskable" -crop "${w}x$h+$x+$y" +repage "$work/drawing.png"
    check "its drawing is the original drawing, crisp" same_pixels "$work/drawing.png" "$w"
else
    check "$maskable exists" false
fi

checks_done

#!/usr/bin/env bash
# Draws the sample pictures with ImageMagick: each role's picture, sixteen
# card pictures per role (190 x 140) and the shared card frame "1级图标.jpg"
# (235 x 359). Small JPEGs; the output is committed under data/sample.
set -euo pipefail
cd "$(dirname "$0")/../data/sample"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

# Role folder, then its two colours.
roles=("剑圣" "#8b1a1a" "#e0a030"
       "月之女祭司" "#1a2a6b" "#b0c8ff"
       "Paladin" "#6b5a1a" "#fff0b0"
       "Necromancer" "#1a3b1a" "#a0e0a0")

jpeg=(-strip -sampling-factor 4:2:0 -quality 72)

for ((r = 0; r < ${#roles[@]}; r += 3)); do
  role=${roles[r]} dark=${roles[r + 1]} light=${roles[r + 2]}
  folder="Configuration/$role"
  mkdir -p "$folder"
  convert -size 128x128 "gradient:$light-$dark" \
    -fill "$dark" -stroke "$light" -strokewidth 3 -draw "circle 64,64 64,20" \
    -fill "$light" -stroke none -draw "polygon 64,34 76,64 64,94 52,64" \
    "${jpeg[@]}" "$folder/$role.jpg"
  for n in $(seq 1 16); do
    angle=$((n * 22))
    convert -size 190x140 -define gradient:angle="$angle" "gradient:$dark-$light" \
      -fill "$light" -stroke "$dark" -strokewidth 3 \
      -draw "circle $((25 + n * 9)),70 $((25 + n * 9)),$((30 + n))" \
      -font "$font" -pointsize 36 -fill white -stroke black -strokewidth 1 \
      -gravity center -annotate +0+0 "$n" "${jpeg[@]}" "$folder/卡牌$n.jpg"
  done
done

# The frame: gold border, a dark window for the card picture (23,41,190,140),
# a dark band for the name (y 185..207) and a parchment box for the
# description (36,220,170,90).
convert -size 235x359 xc:'#2a1d12' \
  -fill '#3b2a1a' -stroke '#d4af37' -strokewidth 4 -draw "roundrectangle 3,3 231,355 12,12" \
  -fill '#000000' -stroke '#d4af37' -strokewidth 2 -draw "rectangle 21,39 214,182" \
  -fill '#5a1010' -stroke '#d4af37' -strokewidth 1 -draw "rectangle 14,186 221,206" \
  -fill '#efe3c0' -stroke '#a08030' -strokewidth 2 -draw "roundrectangle 30,214 206,316 6,6" \
  -fill '#d4af37' -stroke none -draw "circle 117,20 117,10" -draw "circle 117,337 117,329" \
  "${jpeg[@]}" "1级图标.jpg"

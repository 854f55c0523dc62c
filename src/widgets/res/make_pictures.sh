#!/usr/bin/env bash
# Draws the skin pictures of the shared widgets (ImageMagick). The results are
# committed; run again only to change them.
set -euo pipefail
cd "$(dirname "$0")"
C=/usr/bin/convert
S=png/res/darkgreen/png
mkdir -p $S/common/CustomDialog $S/home/Header $S/login $S/faceID $S/playback $S/preview $S/common

# Title bar icons.
$C -size 16x16 xc:none -fill '#ffffff' -draw 'circle 8,8 8,1' -fill '#0f4cb2' -draw 'rectangle 7,6 9,13' -draw 'rectangle 7,3 9,4' $S/common/CustomDialog/info.png
$C -size 16x16 xc:none -fill '#ffd400' -draw 'polygon 8,1 15,15 1,15' -fill '#e43333' -draw 'rectangle 7,6 9,11' -draw 'rectangle 7,13 9,14' $S/common/CustomDialog/urgentAlarm.png

# Spinner: eight frames of a rotating arc.
frames=()
for i in 0 1 2 3 4 5 6 7; do
  a=$((i * 45))
  f=$(mktemp --suffix=.png)
  $C -size 40x40 xc:none -stroke '#5a5a5a' -strokewidth 4 -fill none -draw 'circle 20,20 20,5' \
     -stroke '#e4e4e4' -draw "arc 5,5 35,35 $a,$((a + 90))" "$f"
  frames+=("$f")
done
$C -delay 10 -loop 0 -dispose background "${frames[@]}" $S/common/CustomDialog/loading.gif
rm -f "${frames[@]}"

# Four-state strips (normal, hover, pressed, disabled), 24 px slices.
strip() { # out, draw command
  local out=$1 draw=$2 parts=()
  for col in '#ffffff' '#ffd27f' '#ff8c00' '#8a8a8a'; do
    f=$(mktemp --suffix=.png)
    $C -size 24x24 xc:none -stroke "$col" -strokewidth 2 -fill none -draw "$draw" "$f"
    parts+=("$f")
  done
  $C "${parts[@]}" +append +repage "$out"
  rm -f "${parts[@]}"
}
strip $S/common/tab_close.png 'line 6,6 18,18 line 18,6 6,18'

# Eye icons of password fields.
$C -size 20x20 xc:none -stroke '#555555' -strokewidth 2 -fill none -draw 'ellipse 10,10 8,5 0,360' -fill '#555555' -draw 'circle 10,10 10,8' $S/login/Visible.png
$C -size 20x20 xc:none -stroke '#555555' -strokewidth 2 -fill none -draw 'ellipse 10,10 8,5 0,360' -draw 'line 3,17 17,3' $S/login/Invisible.png
$C -size 16x16 xc:none -stroke '#888888' -strokewidth 2 -draw 'line 4,4 12,12' -draw 'line 12,4 4,12' $S/faceID/close.png

# Calendar arrows, search.
$C -size 16x16 xc:none -fill '#336ed3' -draw 'polygon 11,3 4,8 11,13' $S/playback/left.png
$C -size 16x16 xc:none -fill '#336ed3' -draw 'polygon 5,3 12,8 5,13' $S/playback/right.png
$C -size 20x20 xc:none -stroke '#666666' -strokewidth 2 -fill none -draw 'circle 8,8 8,2' -draw 'line 12,12 18,18' $S/preview/Zoom.png

#!/bin/sh
# Redraws the program's bitmaps and icons with ImageMagick; run from this directory.
set -e
FONT_BOLD=DejaVu-Sans-Bold
FONT_SERIF=DejaVu-Serif-Bold-Italic

# 100: status line background, 64 x 20; columns 0-4 left edge, 5-24 plain middle, 58-63 right edge.
convert -size 64x20 xc:'rgb(192,192,192)' \
  -fill white -draw 'line 0,0 63,0' -draw 'line 0,0 0,19' \
  -fill 'rgb(224,224,224)' -draw 'line 1,1 62,1' \
  -fill 'rgb(128,128,128)' -draw 'line 0,19 63,19' -draw 'line 62,1 62,19' \
  -fill 'rgb(96,96,96)' -draw 'line 63,0 63,19' \
  -define png:color-type=2 PNG24:100.png

# 101: status line separator, 10 x 20: a groove between two panels.
convert -size 10x20 xc:'rgb(192,192,192)' \
  -fill white -draw 'line 0,0 9,0' \
  -fill 'rgb(224,224,224)' -draw 'line 0,1 9,1' \
  -fill 'rgb(128,128,128)' -draw 'line 0,19 9,19' -draw 'line 4,2 4,17' \
  -fill white -draw 'line 5,2 5,17' \
  -define png:color-type=2 PNG24:101.png

# About: the name over a mail bag of envelopes, 240 x 150.
convert -size 240x150 gradient:'rgb(20,40,110)'-'rgb(5,10,40)' \
  -fill 'rgb(150,110,60)' -stroke 'rgb(90,60,30)' -strokewidth 2 \
  -draw 'roundrectangle 70,62 170,140 18,18' \
  -draw 'path "M 92,64 Q 120,44 148,64"' \
  -fill 'rgb(120,85,45)' -stroke none -draw 'rectangle 108,58 132,66' \
  -fill 'rgb(250,250,240)' -stroke 'rgb(60,60,80)' -strokewidth 1 \
  -draw 'polygon 84,86 124,78 130,106 90,114' \
  -draw 'polyline 84,86 109,100 124,78' \
  -fill 'rgb(255,240,200)' -draw 'polygon 112,90 156,92 154,120 110,118' \
  -draw 'polyline 112,90 133,106 156,92' \
  -fill 'rgb(220,40,40)' -stroke none -draw 'circle 147,98 150,98' \
  -font $FONT_SERIF -pointsize 40 -fill 'rgb(255,215,80)' -stroke 'rgb(120,80,0)' -strokewidth 1 \
  -gravity north -annotate +0+6 'Ravlen' \
  PNG24:About.png

icon() { convert -size 32x32 xc:none "$@"; }

# aaa: the program icon, an envelope with the initial R.
icon -fill 'rgb(255,244,214)' -stroke 'rgb(70,60,40)' -strokewidth 1 \
  -draw 'rectangle 2,7 29,25' -draw 'polyline 2,7 16,17 29,7' \
  -font $FONT_BOLD -pointsize 14 -fill 'rgb(30,70,170)' -stroke none \
  -draw "text 18,30 'R'" PNG32:aaa.png

# File_Cabinet2: a two-drawer filing cabinet.
icon -fill 'rgb(150,150,160)' -stroke 'rgb(50,50,60)' -strokewidth 1 \
  -draw 'rectangle 6,2 25,29' \
  -fill 'rgb(190,190,200)' -draw 'rectangle 8,4 23,15' -draw 'rectangle 8,17 23,27' \
  -fill 'rgb(60,60,70)' -stroke none -draw 'rectangle 13,8 18,10' -draw 'rectangle 13,21 18,23' \
  PNG32:File_Cabinet2.png

# Blue_File: a blue sheet with lines of text.
icon -fill 'rgb(120,160,235)' -stroke 'rgb(20,40,110)' -strokewidth 1 \
  -draw 'polygon 6,2 20,2 26,8 26,29 6,29' \
  -fill 'rgb(200,220,255)' -draw 'polygon 20,2 20,8 26,8' \
  -stroke 'rgb(250,250,255)' -draw 'line 9,12 23,12' -draw 'line 9,16 23,16' \
  -draw 'line 9,20 23,20' -draw 'line 9,24 18,24' \
  PNG32:Blue_File.png

# Attach_Icon: a paper clip over a sheet.
icon -fill 'rgb(245,245,245)' -stroke 'rgb(90,90,90)' -strokewidth 1 \
  -draw 'polygon 5,4 21,4 26,9 26,29 5,29' \
  -fill none -stroke 'rgb(40,90,170)' -strokewidth 2 \
  -draw 'path "M 12,26 L 12,8 Q 12,3 16,3 Q 20,3 20,8 L 20,22 Q 20,25 17.5,25 Q 15,25 15,22 L 15,10"' \
  PNG32:Attach_Icon.png

# AttachNotFound: a sheet with a question mark: no program opens this kind of file.
icon -fill 'rgb(245,245,245)' -stroke 'rgb(90,90,90)' -strokewidth 1 \
  -draw 'polygon 5,2 21,2 26,7 26,29 5,29' \
  -font $FONT_BOLD -pointsize 20 -fill 'rgb(200,140,0)' -stroke none \
  -draw "text 9,25 '?'" PNG32:AttachNotFound.png

# AttachError: a sheet with a red cross: the file's program entry is broken.
icon -fill 'rgb(245,245,245)' -stroke 'rgb(90,90,90)' -strokewidth 1 \
  -draw 'polygon 5,2 21,2 26,7 26,29 5,29' \
  -stroke 'rgb(210,30,30)' -strokewidth 3 -draw 'line 9,11 22,24' -draw 'line 22,11 9,24' \
  PNG32:AttachError.png

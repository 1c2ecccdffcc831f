#!/usr/bin/env bash
# Makes the six demo clips from ffmpeg's lavfi sources: 1280x720 at 30 fps with stereo sound,
# each its own colour, motion, tone and large label, so a demo run gives eight distinct videos.
# usage: make_demo_clips.sh FFMPEG OUTPUT_DIR [FONT_FILE]
set -euo pipefail
ffmpeg=$1
out=$2
font=${3:-}
mkdir -p "$out"

label_filter() {  # label_filter TEXT
    if [ -n "$font" ] && [ -f "$font" ]; then
        printf "drawtext=fontfile='%s':text='%s':fontsize=168:fontcolor=white:borderw=8:bordercolor=black@0.6:x=(w-text_w)/2:y=(h-text_h)/2," "$font" "$1"
    fi
}

# name label background accent tone(Hz) seconds direction
clips=(
    "hook-1 HOOK_1 0xC0392B 0xF5B041 440 3.0 right"
    "hook-2 HOOK_2 0xE67E22 0x5DADE2 494 3.5 left"
    "body-1 BODY_1 0x1E8449 0xF7DC6F 523 4.0 down"
    "body-2 BODY_2 0x117A65 0xEC7063 587 3.5 up"
    "cta-1 CTA_1 0x1F3A93 0x58D68D 659 3.0 right"
    "cta-2 CTA_2 0x6C3483 0xF0B27A 698 4.0 left"
)

for entry in "${clips[@]}"; do
    read -r name label background accent tone seconds direction <<<"$entry"
    label=${label//_/ }
    case $direction in
        right) x="mod(t*420\,W-w)"; y="(H-h)/2+200" ;;
        left) x="W-w-mod(t*420\,W-w)"; y="(H-h)/2-200" ;;
        down) x="160"; y="mod(t*260\,H-h)" ;;
        up) x="W-w-160"; y="H-h-mod(t*260\,H-h)" ;;
    esac
    graph="color=c=${background}:s=1280x720:r=30:d=${seconds}[bg];"
    graph+="color=c=${accent}:s=180x180:r=30:d=${seconds}[box];"
    graph+="[bg][box]overlay=x=${x}:y=${y}:shortest=1,$(label_filter "$label")format=yuv420p[v];"
    graph+="sine=frequency=${tone}:sample_rate=44100:duration=${seconds},volume=0.25,aformat=channel_layouts=stereo[a]"
    tmp="$out/.${name}.tmp.mp4"
    "$ffmpeg" -hide_banner -loglevel error -y -filter_complex "$graph" -map "[v]" -map "[a]" \
        -c:v libx264 -preset veryfast -crf 23 -r 30 -c:a aac -b:a 128k -movflags +faststart "$tmp"
    mv -f "$tmp" "$out/${name}.mp4"
done

#!/usr/bin/env bash
# Makes GrabSound.m4a, the camera-shutter click of a grab: two short bursts of noise (the
# shutter opening, then closing), each with a quick exponential decay. Run it again only to
# change the sound; the result is committed.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
ffmpeg -v error -y -f lavfi -i \
  "aevalsrc='(random(0)*2-1)*0.9*exp(-t*70)*lt(t,0.05)+(random(1)*2-1)*0.6*exp(-(t-0.085)*55)*gte(t,0.085)*lt(t,0.16)+0.25*sin(2*PI*1800*t)*exp(-t*90)':s=48000:c=stereo:d=0.2" \
  -c:a aac -b:a 96k -movflags +faststart GrabSound.m4a

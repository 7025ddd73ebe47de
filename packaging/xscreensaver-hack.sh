#!/bin/sh
# Veldaris as an xscreensaver hack. xscreensaver starts hacks with "--root" (or "-root", or
# "-window-id N") and names its window in XSCREENSAVER_WINDOW; the program reads the
# single-dash form.
cd /usr/lib/veldaris || exit 1
for arg; do
  shift
  if [ "$arg" = "--root" ]; then set -- "$@" -root; else set -- "$@" "$arg"; fi
done
exec ./veldaris "$@"

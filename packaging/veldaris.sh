#!/bin/sh
# Starts Veldaris in its folder, which holds the data it reads; the arguments pass through.
cd /usr/lib/veldaris || exit 1
exec ./veldaris "$@"

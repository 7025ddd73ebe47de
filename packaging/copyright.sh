#!/usr/bin/env bash
# Writes the package's copyright file (machine-readable format) from LICENSES/: the data files
# carry the sources' licences; texts Debian ships in /usr/share/common-licenses are referred to.
set -euo pipefail
licences=$1
indent() { sed -e 's/^$/./' -e 's/^/ /' "$1"; }
cat <<'EOF2'
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Veldaris
Comment: The globe data (pack.dat and the elevation grids) is made by the project's data
 pipeline from the sources below; LICENSES/README.md in the source tree lists each source,
 its package and the changes made.

Files: *
Copyright: the Veldaris developers
License: Veldaris

Files: usr/lib/veldaris/pack.dat usr/lib/veldaris/globe16384.lan usr/lib/veldaris/globe04096.oce
Copyright: NOAA National Geophysical Data Center (ETOPO5), Natural Earth,
 2013-2019 Michael Bostock (world-atlas), Marble developers (placemarks),
 P. Wessel and W. H. F. Smith (GSHHG), GeoNames, Central Intelligence Agency
 (The World Factbook), NASA / USGS (Clementine), iso-codes developers
License: public-domain and ISC and LGPL-2.1+ and LGPL-3+ and CC-BY-3.0

License: Veldaris
 The program and its own files, by the Veldaris developers.

License: public-domain
EOF2
indent "$licences/public-domain.md"
echo
echo "License: ISC"
indent "$licences/ISC-world-atlas.txt"
cat <<'EOF2'

License: LGPL-2.1+
 This library is free software; you can redistribute it and/or modify it under
 the terms of the GNU Lesser General Public License as published by the Free
 Software Foundation; either version 2.1 of the License, or (at your option)
 any later version.
 .
 On Debian systems, the complete text of the GNU Lesser General Public License
 version 2.1 can be found in "/usr/share/common-licenses/LGPL-2.1".

License: LGPL-3+
 This library is free software; you can redistribute it and/or modify it under
 the terms of the GNU Lesser General Public License as published by the Free
 Software Foundation; either version 3 of the License, or (at your option) any
 later version.
 .
 On Debian systems, the complete texts of the GNU Lesser General Public License
 version 3 and of the GNU General Public License version 3 it builds on can be
 found in "/usr/share/common-licenses/LGPL-3" and "/usr/share/common-licenses/GPL-3".

License: CC-BY-3.0
EOF2
indent "$licences/CC-BY-3.0-GeoNames.md"

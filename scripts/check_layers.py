#!/usr/bin/env python3
"""Layer check: every tracked *.cpp / *.h may include only what its layer allows.

Layers go one way. A file may include
  - files of its own table entry (its longest matching folder prefix below),
  - files of any entry with a LOWER rank,
  - what ALLOW lists for it,
and never what BANS lists for it, whatever the ranks say. Entries of equal rank are siblings and
may not include each other unless ALLOW says so. The integer part of a rank is the layer drawn in
docs/ARCHITECTURE.md; the decimal orders folders inside one layer.

Only files under platform/ (and the free folders) may include Qt, SDL, GL or X11 headers.

Usage: scripts/check-layers.sh [repository root]   (exit 0: clean, 1: violations, 2: cannot run)
"""

import os
import re
import subprocess
import sys

# ---------------------------------------------------------------------------------------------
# The rules. Prefixes are whole folders (or one file); the longest matching prefix wins.
# ---------------------------------------------------------------------------------------------
LAYERS = [
    # (rank, folder prefix),  what lives there
    (1.0, "platform/types"),  # handle and rectangle types
    (1.0, "platform/base"),  # byte order, per-thread random generator, startup folder
    (1.0, "platform/math"),  # vectors, matrices
    (2.0, "platform/gfx"),  # graphics device interface + recording device
    (2.0, "platform/os"),  # registry, clocks, files, window-system interface + fake
    (2.0, "platform/audio"),  # sound output interface (SDL behind it)
    (2.0, "platform/font"),  # glyph-atlas rasteriser interface (Qt behind it)
    (2.0, "platform/dialog"),  # dialog templates, control operations, dialog host interface + headless host
    (3.1, "resources-data"),  # compiled-in default records
    (3.2, "resources"),  # record codec, pack archive, settings, textures
    (4.0, "scene"),  # the contract every scene part is built against
    (5.1, "globe/astro"),  # sun, moon, sidereal time
    (5.1, "globe/camera"),  # the camera and its records
    (5.1, "music/decoder"),  # MPEG audio decoder core
    (5.15, "widgets"),  # the in-scene widget toolkit (the globe's place layer builds its windows from it)
    (5.2, "globe"),  # the globe scene part
    (5.2, "music"),  # the music engine
    (5.3, "music/panel"),  # the player panel and spectrum bars, built from widgets
    (6.0, "scene/root"),  # the scene root (parts never include it)
    (6.5, "uninstall"),  # uninstall mode, opened by the program entry
    (6.5, "setup"),  # the installer's engine (its own executable)
    (7.0, "shell"),  # application, frame loop, devices
    (8.0, "platform/qt"),  # the real backends
    (8.1, "shell/main.cpp"),  # the executable that joins the application and the backends
    (8.1, "setup/main.cpp"),  # the installer executable: its engine and the real dialogs
]

# Extra allowances on top of the ranks.
ALLOW = [
    # (files under, may also include, why)
    ("platform/types", "platform/base", "the bottom layer's folders may use each other"),
    ("platform/types", "platform/math", "the bottom layer's folders may use each other"),
    ("platform/base", "platform/types", "the bottom layer's folders may use each other"),
    ("platform/base", "platform/math", "the bottom layer's folders may use each other"),
    ("platform/math", "platform/types", "the bottom layer's folders may use each other"),
    ("platform/math", "platform/base", "the bottom layer's folders may use each other"),
    ("setup", "uninstall/InstallLayout.h", "the installer and the uninstaller share one description of an installation"),
]

# Bans win over ranks and allowances, and hold for the free folders too.
BANS = [
    # (files under, may not include, why)
    ("scene/root", "globe", "the scene root knows no part by type; the application hands it factories"),
    ("scene/root", "music", "the scene root knows no part by type; the application hands it factories"),
    ("scene/root", "widgets", "the scene root knows no part by type; the application hands it factories"),
    ("globe", "music", "globe and music are sibling scene parts"),
    ("music", "globe", "globe and music are sibling scene parts"),
    ("music/panel", "globe", "globe and music are sibling scene parts"),
    ("tools", "shell", "tools are built without the application"),
]

# Folders with these names (at any depth) may include anything, except what BANS says.
FREE_FOLDERS = ("tests", "tools", "bench", "fuzz")

# System headers only platform/ may include (angle-bracket includes).
PLATFORM_ONLY_HEADERS = re.compile(r"^(Q|qt|q[a-z0-9_]*\.h$|SDL|GL/|GLES\d*/|EGL/|KHR/|X11/|xcb/)")
PLATFORM_FOLDER = "platform"

# Where quoted includes are looked up after the including file's own folder and the repository
# root, as the CMake include directories set them: (files under, also search).
INCLUDE_DIRS = [
    ("", "music"),  # veldaris_mpeg: "decoder/..."
    ("music/decoder", "music/decoder/src"),
    ("tests/music/decoder", "music/decoder/src"),
    ("tests/music/decoder", "tools/mpadec"),
    ("tests/tools/geodata", "tools/geodata/lib"),
    ("tests", "tests/support"),
    ("tools/geodata", "tools/geodata/lib"),
    ("tools/geodata", "tools/geodata/src"),
]

# ---------------------------------------------------------------------------------------------

INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def under(path, prefix):
    """True when path is prefix itself or lies inside folder prefix ("" matches everything)."""
    return prefix == "" or path == prefix or path.startswith(prefix + "/")


def entry_of(path):
    """The (rank, prefix) entry with the longest prefix containing path, or None."""
    best = None
    for rank, prefix in LAYERS:
        if under(path, prefix) and (best is None or len(prefix) > len(best[1])):
            best = (rank, prefix)
    return best


def shown(prefix):
    return prefix if prefix.endswith((".cpp", ".h")) else prefix + "/"


def is_free(path):
    return any(part in FREE_FOLDERS for part in path.split("/")[:-1])


def resolve(including, name, tracked):
    """The tracked file a quoted include names, or None."""
    folders = [os.path.dirname(including), ""]
    folders += [extra for prefix, extra in INCLUDE_DIRS if under(including, prefix)]
    for folder in folders:
        candidate = os.path.normpath(os.path.join(folder, name))
        if candidate in tracked:
            return candidate
    return None


def rule_broken(src, dst):
    """Why src may not include dst, or None when it may."""
    for prefix, banned, why in BANS:
        if under(src, prefix) and under(dst, banned):
            return f"{shown(prefix)} may not include {shown(banned)} ({why})"
    if is_free(src):
        return None
    for prefix, allowed, _ in ALLOW:
        if under(src, prefix) and under(dst, allowed):
            return None
    own, target = entry_of(src), entry_of(dst)
    if own is None:
        return None  # reported once per file by the caller
    if target is None:
        return f"{dst} is in no layer (test, tool or bench code); {shown(own[1])} may not use it"
    if target == own or target[0] < own[0]:
        return None
    if target[0] == own[0]:
        return f"{shown(own[1])} and {shown(target[1])} are siblings (rank {own[0]:g}) and may not include each other"
    return (f"{shown(own[1])} (rank {own[0]:g}) may not include {shown(target[1])} (rank {target[0]:g}):"
            " layers go one way")


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    try:
        listed = subprocess.run(["git", "ls-files", "-z"], cwd=root, check=True, capture_output=True).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        print(f"check-layers: cannot list the files of {root}: {error}", file=sys.stderr)
        return 2
    tracked = set(p for p in listed.decode().split("\0") if p)
    sources = sorted(p for p in tracked if p.endswith((".cpp", ".h")) and os.path.isfile(os.path.join(root, p)))

    problems = []
    for src in sources:
        free = is_free(src)
        if not free and entry_of(src) is None:
            problems.append(f"{src}:1: folder is in no layer: add it to LAYERS in scripts/check_layers.py")
            continue
        with open(os.path.join(root, src), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE_LINE.match(line)
                if not match:
                    continue
                bracket, name = match.groups()
                directive = f"#include {bracket}{name}{'>' if bracket == '<' else chr(34)}"
                dst = resolve(src, name, tracked) if bracket == '"' else None
                if dst is None:
                    if PLATFORM_ONLY_HEADERS.match(name) and not free and not under(src, PLATFORM_FOLDER):
                        why = "only platform/ may include Qt, SDL, GL or X11 headers"
                    elif bracket == '"':
                        why = "not found in the tree (add its folder to INCLUDE_DIRS)"
                    else:
                        continue
                    problems.append(f"{src}:{number}: {directive}: {why}")
                    continue
                why = rule_broken(src, dst)
                if why:
                    problems.append(f"{src}:{number}: {directive}: {why}")

    for problem in problems:
        print(problem)
    print(f"check-layers: {len(sources)} files, {len(problems)} violation(s)", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

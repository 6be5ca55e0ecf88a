#!/usr/bin/env bash
# Installs the user's desktop entry for the companion, so file managers offer it in "Open with" for
# pictures and text files. Idempotent: the entry is rewritten only when its text would change.
# Usage: scripts/desktop-entry.sh PATH-TO-EXECUTABLE
set -euo pipefail
shopt -u patsub_replacement 2>/dev/null || true
[ $# -eq 1 ] || { echo "usage: $0 executable" >&2; exit 2; }
exe=$(realpath -- "$1")
cd "$(dirname "$0")/.."
case $exe in
# GLib cannot load an entry whose program path holds %, even when it is escaped as %%.
*[[:cntrl:]]* | *%*) echo "$0: no desktop entry for a path holding a control character or %: $exe" >&2; exit 1 ;;
esac

# Exec quoting of desktop entries: a quoted argument escapes " ` $ \ with a backslash, and the
# string escaping doubles every backslash again.
q=${exe//\\/\\\\\\\\}
q=${q//\"/\\\\\"}
q=${q//\`/\\\\\`}
q=${q//\$/\\\\\$}

template=$(<data/ai.irta.Companion.desktop.in)
entry=${template//@EXEC@/\"$q\"}

apps=${XDG_DATA_HOME:-$HOME/.local/share}/applications
target=$apps/ai.irta.Companion.desktop
mkdir -p -- "$apps"
if [ -f "$target" ] && [ "$(<"$target")" = "$entry" ]; then exit 0; fi
tmp=$(mktemp -- "$apps/.irta-entry.XXXXXX")
printf '%s\n' "$entry" > "$tmp"
chmod 0644 -- "$tmp"
mv -f -- "$tmp" "$target"
if command -v update-desktop-database >/dev/null; then update-desktop-database -q -- "$apps" || true; fi

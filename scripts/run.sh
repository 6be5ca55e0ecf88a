#!/usr/bin/env bash
# Starts the companion from a build, after installing its desktop entry for this user.
set -euo pipefail
exe=${1:?usage: scripts/run.sh path-to-irta}
"$(dirname "$0")/desktop-entry.sh" "$exe" || echo "(started without the desktop entry)" >&2
shift
exec "$exe" "$@"

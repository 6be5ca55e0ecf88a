#!/usr/bin/env bash
# Starts the companion on the current display; with none, on a virtual display of its own
# (Xvfb, openbox, xcompmgr, a D-Bus session), with a screenshot of the desktop after start-up.
set -uo pipefail
exe=${1:?executable}
cd "$(dirname "$0")/.."
# So file managers offer the companion in "Open with" for pictures and text files.
scripts/desktop-entry.sh "$exe" || echo "(started without the desktop entry)" >&2

if [ -n "${DISPLAY:-}" ]; then
  exec "$exe"
fi

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime GDK_BACKEND=x11
exec 3< <(Xvfb -displayfd 4 -screen 0 1600x1000x24 -nolisten tcp 4>&1 >/dev/null 2>&1 & echo "pid $!")
read -r _ xpid <&3
pids+=("$xpid")
read -r num <&3 || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$num"
exec 5< <(dbus-daemon --session --nofork --print-address=1 2>/dev/null & echo "pid $!")
read -r _ bpid <&5
pids+=("$bpid")
read -r DBUS_SESSION_BUS_ADDRESS <&5
export DBUS_SESSION_BUS_ADDRESS
openbox >/dev/null 2>&1 & pids+=($!)
xcompmgr >/dev/null 2>&1 & pids+=($!)
echo "Virtual display $DISPLAY (Xvfb, openbox, xcompmgr)"

"$exe" & app=$!
pids+=("$app")
for _ in $(seq 1 100); do
  xdotool search --name '^Ирта$' >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1.5
mkdir -p out
shot="$PWD/out/desktop-$(date +%Y%m%d-%H%M%S).png"
import -window root "$shot" && echo "Screenshot of the desktop: $shot"
echo "Ирта AI is running; press Ctrl+C to stop."
wait "$app"

# Sourced by the window benchmarks: a private Xvfb or headless sway for this
# script alone, ended with it. start_desktop xvfb | start_desktop sway SCALE
# exports what a client needs to reach it (SCREEN=WIDTHxHEIGHT sizes the
# Xvfb); press KEY types one key there.

desktop_dir=$(mktemp -d)
chmod 711 "$desktop_dir"  # the unprivileged compositor reaches its own directory inside
desktop_pid=
end_desktop() {
  if [ -n "$desktop_pid" ] && [ "$desktop_pid" -gt 0 ]; then
    kill "$desktop_pid" 2>/dev/null || true
    wait "$desktop_pid" 2>/dev/null || true
  fi
  desktop_pid=
}
trap 'end_desktop; rm -rf "$desktop_dir"' EXIT

start_desktop() {
  end_desktop
  unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
  case $1 in
    xvfb)
      rm -f "$desktop_dir/display"
      # -noreset: a server reset as the last client leaves would refuse the next one.
      Xvfb -displayfd 3 -screen 0 "${SCREEN:-1280x1024}x24" -nolisten tcp -noreset 3>"$desktop_dir/display" \
        2>/dev/null &
      desktop_pid=$!
      until [ -s "$desktop_dir/display" ]; do
        kill -0 "$desktop_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
        sleep 0.05
      done
      export DISPLAY=:$(cat "$desktop_dir/display")
      ;;
    sway)
      local scale=$2 run="$desktop_dir/sway-$2"
      mkdir -p "$run"
      chmod 700 "$run"
      local as=()
      if [ "$(id -u)" -eq 0 ]; then
        chown 65534:65534 "$run"
        as=(setpriv --reuid=65534 --regid=65534 --clear-groups --pdeathsig TERM)
      fi
      # 1120 x 840 logical pixels at every scale: room for the 960 x 720 window.
      local width height
      width=$(awk -v s="$scale" 'BEGIN { printf "%d", 1120 * s + 0.5 }')
      height=$(awk -v s="$scale" 'BEGIN { printf "%d", 840 * s + 0.5 }')
      cat >"$run/config" <<CONFIG
output HEADLESS-1 mode ${width}x${height} scale $scale
default_border none
default_floating_border none
for_window [title="^ringsweep"] floating enable, border none
CONFIG
      chmod 644 "$run/config"
      env -i PATH="$PATH" HOME="$run" XDG_RUNTIME_DIR="$run" WLR_BACKENDS=headless \
        WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${as[@]}" sway -c "$run/config" \
        >"$run/log" 2>&1 &
      desktop_pid=$!
      local socket=
      until [ -n "$socket" ] && compgen -G "$run/sway-ipc.*.sock" >/dev/null; do
        kill -0 "$desktop_pid" 2>/dev/null || { echo "sway did not start" >&2; exit 1; }
        sleep 0.05
        socket=$(cd "$run" && ls wayland-? 2>/dev/null | head -1 || true)
      done
      export XDG_RUNTIME_DIR=$run WAYLAND_DISPLAY=$socket
      SWAYSOCK=$(compgen -G "$run/sway-ipc.*.sock" | head -1)
      export SWAYSOCK
      ;;
  esac
}

# Types KEY into the window titled "ringsweep" of the desktop.
press() {
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    wtype -s 150 -k "$1" 2>/dev/null || true
  else
    local window
    # The window may be gone already: then there is nothing to type at.
    window=$(xdotool search --name '^ringsweep$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && xdotool windowfocus --sync "$window" key "$1" 2>/dev/null || true
  fi
}

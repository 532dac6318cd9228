# A private X display for the programs under test: Xvfb with the openbox window
# manager. Sourced by both end-to-end suites and by the run scripts.
#   xs_start          start both; sets DISPLAY
#   xs_stop           stop both
#   xs_wait_window    wait until the program's window is mapped and framed
#   xs_wait_exit PID  wait for a process to end (with a timeout)

XS_XVFB_PID=
XS_WM_PID=
XS_DIR=

xs_start() {
  XS_DIR=$(mktemp -d)
  local fdfile=$XS_DIR/display
  # No key auto-repeat within a test's time: a key held down with xdotool
  # stays one press.
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp -ardelay 600000 \
    9>"$fdfile" >"$XS_DIR/xvfb.log" 2>&1 &
  XS_XVFB_PID=$!
  local i
  for i in $(seq 100); do
    [ -s "$fdfile" ] && break
    sleep 0.05
  done
  if [ ! -s "$fdfile" ]; then
    echo "xsession: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$(head -n1 "$fdfile")"
  openbox --sm-disable >"$XS_DIR/openbox.log" 2>&1 &
  XS_WM_PID=$!
  # The window manager is ready when it has announced itself on the root.
  for i in $(seq 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      return 0
    fi
    sleep 0.05
  done
  echo "xsession: openbox did not start" >&2
  return 1
}

xs_stop() {
  [ -n "$XS_WM_PID" ] && kill "$XS_WM_PID" 2>/dev/null && wait "$XS_WM_PID" 2>/dev/null
  [ -n "$XS_XVFB_PID" ] && kill "$XS_XVFB_PID" 2>/dev/null && wait "$XS_XVFB_PID" 2>/dev/null
  XS_WM_PID=
  XS_XVFB_PID=
  [ -n "$XS_DIR" ] && rm -rf "$XS_DIR"
  XS_DIR=
  return 0
}

# Prints the id of the program's window once the window manager has framed
# it; fails after about 10 seconds (more under Valgrind: XS_TIMEOUT).
xs_wait_window() {
  local tries=$(( ${XS_TIMEOUT:-10} * 20 )) i wid
  for i in $(seq "$tries"); do
    wid=$(xdotool search --onlyvisible --class extendtocurve 2>/dev/null | head -n1)
    if [ -n "$wid" ] && xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; then
      echo "$wid"
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# Waits for PID to end; kills it and fails when it has not ended in time.
xs_wait_exit() {
  local pid=$1 tries=$(( ${XS_TIMEOUT:-10} * 20 )) i
  for i in $(seq "$tries"); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" 2>/dev/null
      return $?
    fi
    sleep 0.05
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 124
}

# Outer frame of a window: prints "left top width height".
xs_frame_geometry() {
  local wid=$1 x y w h ext l r t b
  x=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {print $4}')
  y=$(xwininfo -id "$wid" | awk '/Absolute upper-left Y/ {print $4}')
  w=$(xwininfo -id "$wid" | awk '/^ *Width:/ {print $2}')
  h=$(xwininfo -id "$wid" | awk '/^ *Height:/ {print $2}')
  ext=$(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= *//; s/,//g')
  read -r l r t b <<<"$ext"
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

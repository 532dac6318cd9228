# The Windows program under Wine on an X display: shared by
# scripts/run-windows and the suites tests/e2e/windows/run-all and
# failure-cases. Source it; it defines functions only and sets the Wine
# environment.
#
#   wine_env            the 64-bit Wine, the prefix under build/, quiet logs
#   xs_start            Xvfb on a free display with openbox; xs_stop ends both
#   wine_prefix_ready   creates the prefix once (wineboot, font replacement)
#   wine_server_start   one persistent wineserver for the run; wine_server_stop
#   wait_window NAME S  the X id of the visible window titled NAME, waiting S s
#
# For the suites, on their variables work, passed, failed, case_dir, pid, wid:
#   pass NAME, fail NAME WHY   one line per case, counted
#   start DIR [FIXTURE [EXE]]  the program run in $work/DIR, its window focused
#   wait_exit                  the program's end, waited for 20 s
#
# Everything started here is ended by its own process id.

JWW_ROOT=${JWW_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)}
JWW_EXE=${JWW_EXE:-$JWW_ROOT/build/windows/bin/extendtocurve.exe}
JWW_FORM_TITLE='ソミレク'

wine_env() {
  export WINEPREFIX=${WINEPREFIX:-$JWW_ROOT/build/wine}
  export WINEARCH=win64
  export WINEDEBUG=-all
  # No Mono or Gecko prompts while the prefix is created.
  export WINEDLLOVERRIDES='mscoree,mshtml='
  if [ -x /usr/lib/wine/wine64 ]; then
    WINE=/usr/lib/wine/wine64
    WINESERVER=/usr/lib/wine/wineserver64
  else
    WINE=$(command -v wine64 || command -v wine)
    WINESERVER=$(command -v wineserver)
  fi
  export WINELOADER=$WINE
}

# The prefix is made once and kept between runs; the marker says it is
# complete, so an interrupted first run is simply redone.
wine_prefix_ready() {
  local marker=$WINEPREFIX/.extendtocurve-ready
  [ -f "$marker" ] && { wine_message_font && wine_caption_font; return; }
  mkdir -p "$(dirname "$WINEPREFIX")"
  "$WINE" wineboot -i >/dev/null 2>&1 || return 1
  # The form asks for "ＭＳ ゴシック"; IPAGothic stands in for it.
  "$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ ゴシック' /t REG_SZ \
    /d IPAGothic /f >/dev/null 2>&1 || return 1
  "$WINESERVER" -w
  touch "$marker"
  wine_message_font && wine_caption_font
}

# The message box writes with the system's message font, which has no
# Japanese glyphs in a fresh prefix; IPAGothic is linked in behind it, as a
# Japanese system has its own. Done once, also for a prefix made before.
wine_message_font() {
  local marker=$WINEPREFIX/.extendtocurve-message-font
  [ -f "$marker" ] && return 0
  "$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
    /v Tahoma /t REG_MULTI_SZ /d 'ipag.ttf,IPAGothic' /f >/dev/null 2>&1 || return 1
  "$WINESERVER" -w
  touch "$marker"
}

# Wine draws the caption buttons of a window it frames itself (the
# placement cases run unmanaged) with the Marlett font, which this Wine
# build does not take from its own font folder: the copy from fonts-wine
# goes into the prefix's. Without it the buttons show letters.
wine_caption_font() {
  local font=/usr/share/wine/fonts/marlett.ttf fonts=$WINEPREFIX/drive_c/windows/Fonts
  [ -f "$fonts/marlett.ttf" ] || [ ! -f "$font" ] || { mkdir -p "$fonts" && cp "$font" "$fonts/"; }
}

wine_server_start() {
  "$WINESERVER" -p
  WINESERVER_STARTED=1
}

wine_server_stop() {
  if [ -n "${WINESERVER_STARTED:-}" ]; then
    "$WINESERVER" -k 2>/dev/null || true
    WINESERVER_STARTED=
  fi
}

# The private X display (xs_start, xs_stop) is the one both suites share.
# shellcheck source=../xsession.bash
. "$(dirname "${BASH_SOURCE[0]}")/../xsession.bash"

# Prints the X id of the visible top-level window whose title is exactly
# NAME, waiting up to SECONDS for it; fails when none appears.
wait_window() {
  local name=$1 seconds=${2:-20} id i
  for i in $(seq $((seconds * 10))); do
    id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n 1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

pass() {
  echo "PASS $1"
  passed=$((passed + 1))
}
fail() {
  echo "FAIL $1: $2"
  failed=$((failed + 1))
}

# start DIR [FIXTURE [EXE-NAME]]: the folder DIR under the work folder (made
# when it is not there) with the program in it and FIXTURE as JWC_TEMP.TXT
# ("-" or none: what the folder holds), the program started in it and its
# window waited for and focused.
start() {
  local dir=$1 fixture=${2:--} exe=${3:-extendtocurve.exe}
  case_dir=$work/$dir
  mkdir -p "$case_dir"
  cp "$JWW_EXE" "$case_dir/$exe"
  [ "$fixture" != - ] && cp "$fixture" "$case_dir/JWC_TEMP.TXT"
  (cd "$case_dir" && exec "$WINE" "./$exe" >"$case_dir/stdout" 2>"$case_dir/stderr") &
  pid=$!
  if ! wid=$(wait_window "$JWW_FORM_TITLE" 30); then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 1
  fi
  xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || xdotool windowfocus --sync "$wid"
  sleep 0.3  # Wine passes the activation on to the form
  return 0
}

# Waits up to 20 s for the program to end; kills it and fails (124) otherwise.
wait_exit() {
  XS_TIMEOUT=20 xs_wait_exit "$pid"
}

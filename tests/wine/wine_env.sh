# Sourced by the Wine tests: a private X display (Xvfb on a free display number) and a Wine prefix of
# the test's own, both cleaned up when the test ends, and a guarded way to run a Windows program.

wine_env_fail() { echo "wine test: $*" >&2; exit 1; }

for tool in wine wineserver Xvfb timeout; do
  command -v "$tool" >/dev/null || wine_env_fail "$tool is missing (tools/setup.sh installs it)"
done

# wine_env_start PREFIX_DIR: starts Xvfb and points Wine at PREFIX_DIR.
wine_env_start() {
  export WINEPREFIX="$1"
  export WINEDEBUG=-all
  # No Mono/Gecko installer prompts and no desktop menu entries in a new prefix.
  export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
  mkdir -p "$WINEPREFIX"
  local display_file="$WINEPREFIX/.display"
  rm -f "$display_file"
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$display_file" >/dev/null 2>&1 &
  WINE_ENV_XVFB_PID=$!
  trap wine_env_stop EXIT
  trap 'exit 1' INT TERM
  local waited=0
  until [ -s "$display_file" ] && grep -q '^[0-9]' "$display_file"; do
    kill -0 "$WINE_ENV_XVFB_PID" 2>/dev/null || wine_env_fail "Xvfb did not start"
    [ "$waited" -lt 100 ] || wine_env_fail "Xvfb gave no display number within 10 s"
    sleep 0.1
    waited=$((waited + 1))
  done
  export DISPLAY=":$(head -n 1 "$display_file")"
}

wine_env_stop() {
  if [ -n "${WINE_ENV_CHILD:-}" ]; then kill "$WINE_ENV_CHILD" 2>/dev/null || true; fi
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  if [ -n "${WINE_ENV_XVFB_PID:-}" ]; then
    kill "$WINE_ENV_XVFB_PID" 2>/dev/null || true
    wait "$WINE_ENV_XVFB_PID" 2>/dev/null || true
    WINE_ENV_XVFB_PID=
  fi
}

# wine_env_run SECONDS PROGRAM [ARGS...]: runs a Windows program; its exit code, or 124 when it had to be
# stopped after SECONDS.
wine_env_run() {
  local seconds="$1"
  shift
  local rc=0
  # In the background, so that a test stopped from outside ends at once and cleans up.
  timeout -k 5 "$seconds" wine "$@" &
  WINE_ENV_CHILD=$!
  wait "$WINE_ENV_CHILD" || rc=$?
  WINE_ENV_CHILD=
  return "$rc"
}

# Windows sees the Linux file system as drive Z:.
wine_path() { echo "Z:$1"; }

# Shared set-up of the viewer benchmarks, sourced by their run.sh: a private Xvfb at 1024x768,
# a run folder with the generated data linked in (no state file, so every run starts from the
# same view) and the swap logger. Expects $root and $work; sets $display and $xvfb_pid.

start_private_display() {
  display=""
  for n in $(seq 80 99); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb :$n -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
    if [ -e /tmp/.X11-unix/X$n ]; then display=:$n; return 0; fi
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
  echo "no free display between :80 and :99" >&2
  return 1
}

prepare_run_folder() {
  mkdir -p "$work/run" "$work/config" "$work/runtime"
  chmod 700 "$work/runtime"
  for f in "$root"/data/*; do
    case "$(basename "$f")" in
      *.ini) ;;
      *) ln -s "$f" "$work/run/" ;;
    esac
  done
}

build_swap_logger() {
  cc -O2 -shared -fPIC -o "$work/swap_log.so" "$root/bench/viewer-compare/swap_log.c" -ldl
}

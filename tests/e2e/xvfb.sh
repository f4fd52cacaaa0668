# Sourced by the end-to-end tests: a private X server for the real window.
#
#   start_xvfb DIR   starts Xvfb, sets xvfb_pid and exports DISPLAY; its log
#                    goes to DIR/xvfb.log. The caller kills xvfb_pid.
#
# Xvfb picks a free display number itself and tells it on fd 3. -noreset:
# by default the server resets when its last client leaves, and a client
# that connects just then (the application right after a short-lived tool
# such as the accessibility bus launcher) is refused and aborts.
start_xvfb() {
    local dir=$1
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 \
        3>"$dir/display" 2>"$dir/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 200); do [ -s "$dir/display" ] && break; sleep 0.05; done
    [ -s "$dir/display" ] || { cat "$dir/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
    DISPLAY=":$(tr -d ' \n' <"$dir/display")"
    export DISPLAY
}

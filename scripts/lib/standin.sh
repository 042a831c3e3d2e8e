# Sourced by the scripts that run the stand-in backup service for a real
# client: the demo, the Windows suite and screenshots, the window tests.

# start_standin PROGRAM DATA OUTPUT [--http] ACCOUNT...
# Adds each account (password demo123, 50 uploads, the demo shop's name),
# starts the service on free loopback ports with its log in OUTPUT, and
# waits until it says where it listens. Sets $standin_pid, $address
# (host:port of the DataSnap side) and, with --http, $http (host:port of
# the web side). Fails with the service's output when it does not start.
start_standin() {
    local program="$1" data="$2" output="$3" web=false account
    shift 3
    if [ "${1:-}" = --http ]; then
        web=true
        shift
    fi
    for account in "$@"; do
        echo demo123 | "$program" --data "$data" --add-account "$account" --limit 50 --client-name 翎舟示范超市 >/dev/null
    done
    local ready='^listening on' listen=(--listen 127.0.0.1:0)
    if $web; then
        ready='^serving http on'
        listen+=(--http 127.0.0.1:0)
    fi
    "$program" --data "$data" "${listen[@]}" >"$output" 2>&1 &
    standin_pid=$!
    for _ in $(seq 100); do
        grep -q "$ready" "$output" 2>/dev/null && break
        sleep 0.1
    done
    address="$(sed -n 's/^listening on \([^,]*\),.*/\1/p' "$output")"
    http="$(sed -n 's/^serving http on \(.*\)$/\1/p' "$output")"
    if [ -z "$address" ] || { $web && [ -z "$http" ]; }; then
        echo "the stand-in service did not start:" >&2
        cat "$output" >&2
        kill "$standin_pid" 2>/dev/null || true
        return 1
    fi
}

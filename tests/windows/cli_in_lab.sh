#!/usr/bin/env bash
# addrix-cli.exe under Wine on the host side of a lab of network namespaces.
# Wine has no private object namespaces, where the address locks live, and
# can neither send ARP (its SendARP is not supported) nor add a neighbour
# entry (no CreateIpNetEntry2; its arp.exe does nothing), so `set` must end
# at once with exit 1 and say why, not wait out its time-out, and
# `scan` must exit 1 with its reason. The Wine prefix is a fresh one, so that
# the Wine server and its network view start inside the lab's namespace.
#
#   cli_in_lab.sh ADDRIX_CLI_EXE LAB_SCRIPT WINE
#
# Exit 0 pass, 1 fail, 77 skipped (not root).
set -uo pipefail

cli=$1
lab=$2
wine=$3

if [[ $(id -u) -ne 0 ]]; then
    echo "SKIPPED: needs root: the lab creates network namespaces and a veth pair"
    exit 77
fi

export ADDRIX_LAB="axwine-$$"
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
work=$(mktemp -d)
wineserver="$(dirname "$wine")/wineserver"

cleanup() {
    # Only this prefix's server, and with it the processes it started.
    "$wineserver" -k 2>/dev/null
    "$lab" down
    rm -rf "$WINEPREFIX" "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    local file
    for file in "$work"/*; do [[ -f $file ]] && { echo "--- $(basename "$file")"; tail -n 40 "$file"; }; done
    exit 1
}

in_host() { timeout 120 "$lab" exec host "$@"; }

"$lab" up >"$work/lab.out" 2>&1 || fail "the lab did not come up"
in_host "$wine" wineboot -i >"$work/wineboot.out" 2>&1 || fail "the Wine prefix could not be made"

# A time-out far beyond the test's own: exit 4 (timed out) or 124 (killed)
# would mean the run waited instead of stopping.
in_host "$wine" "$cli" --verbose --quiet set 02C0A7000001 10.213.7.50 --timeout 3600 \
    >"$work/set.out" 2>"$work/set.err"
status=$?
[[ $status -eq 1 ]] || fail "set exited with $status, not 1"
# Wine has no private object namespaces, where the address locks live: the
# run cannot take its address's lock, and stops before it sends anything or
# touches the table, rather than take a lock that any user could hold.
grep -q "could not be bound to 02C0A7000001" "$work/set.out" || fail "set gave no message naming the entry"
grep -q "the private namespace of the address locks cannot be had" "$work/set.err" ||
    fail "set did not log that the locks' namespace is missing"
grep -q "Cannot lock address '10.213.7.50'" "$work/set.err" || fail "set did not log why it stopped"
grep -q "SendARP for" "$work/set.err" && fail "set probed without its lock"

in_host "$wine" "$cli" scan >"$work/scan.out" 2>"$work/scan.err"
status=$?
[[ $status -eq 1 ]] || fail "scan exited with $status, not 1"
grep -q "cannot send ARP requests on [0-9]* (SendARP" "$work/scan.err" || fail "scan did not say why"
[[ -s $work/scan.out ]] && fail "scan listed hosts"

echo "PASS"

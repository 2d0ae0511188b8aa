#!/usr/bin/env bash
# One end-to-end case: addrix-cli, or the dialog's test program, on the host
# side of a lab of two network namespaces, devsim emulating the device on the
# other side, nothing mocked between the job and the kernel. Every wait is
# bounded; the lab and every process started here are removed on any exit.
#
#   lab_case.sh CASE ADDRIX_CLI DEVSIM LAB_SCRIPT [DIALOG_TEST]
#
# Exit 0 pass, 1 fail, 77 skipped (not root).
set -uo pipefail

case_name=$1
cli=$2
devsim=$3
lab=$4
dialog_test=${5:-}

if [[ $(id -u) -ne 0 ]]; then
    echo "SKIPPED: needs root: the lab creates network namespaces and a veth pair"
    exit 77
fi

# The lock cases make the package's lock folder, /run/addrix: they run in a
# mount namespace of its own, over a /run of its own (a tmpfs, where the lab's
# namespaces are named too), so that the machine's /run is never touched.
if [[ $case_name == lock_* && -z ${ADDRIX_OWN_RUN:-} ]]; then
    ADDRIX_OWN_RUN=1 exec unshare --mount --propagation private "$0" "$@"
fi
if [[ -n ${ADDRIX_OWN_RUN:-} ]] && ! mount -t tmpfs -o mode=755 addrix-e2e-run /run; then
    echo "FAIL: no /run of the case's own"
    exit 1
fi

# A lab of its own: other runs on this machine use other names.
export ADDRIX_LAB="axe2e-$$"
work=$(mktemp -d)
pids=()
# Users and groups a case made for itself, removed on any exit.
throwaway_users=() throwaway_groups=()

# Namespaces a case adds to the lab; removed with it.
extra_namespaces=()

cleanup() {
    local pid name ns
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    for name in "${throwaway_users[@]}"; do userdel "$name" 2>/dev/null; done
    for name in "${throwaway_groups[@]}"; do groupdel "$name" 2>/dev/null; done
    for ns in "${extra_namespaces[@]}"; do ip netns del "$ns" 2>/dev/null; done
    "$lab" down
    rm -rf "$work"
}
trap cleanup EXIT

device_ip=10.213.7.50
device_mac=02C0A7000001
other_mac=02C0A7000002

fail() {
    echo "FAIL: $*"
    local file
    for file in "$work"/*.out "$work"/*.log "$work/events" "$work/neigh"; do
        [[ -f "$file" ]] && { echo "--- $(basename "$file")"; tail -n 60 "$file"; }
    done
    exit 1
}

# Waits up to SECONDS for a line matching PATTERN in FILE.
wait_for_line() {
    local file=$1 pattern=$2 seconds=$3 tries
    for ((tries = seconds * 20; tries > 0; tries--)); do
        grep -q -- "$pattern" "$file" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}

start_devsim() {
    "$lab" exec device "$devsim" --interface lab1 "$@" >"$work/events" 2>&1 &
    pids+=($!)
    wait_for_line "$work/events" '"event":"started"' 10 || fail "devsim did not start"
}

# Records the host's neighbour-table changes; proven live by a probe entry.
start_neighbour_monitor() {
    "$lab" exec host ip monitor neigh >"$work/neigh" 2>&1 &
    pids+=($!)
    local tries
    for ((tries = 50; tries > 0; tries--)); do
        "$lab" exec host ip neigh replace 10.213.7.254 lladdr 02:00:00:00:00:fe nud permanent dev lab0
        "$lab" exec host ip neigh del 10.213.7.254 dev lab0
        grep -q '10.213.7.254 ' "$work/neigh" && break
        sleep 0.1
    done
    ((tries > 0)) || fail "neighbour monitor did not start"
}

# Runs of programs on the host side, by name: the output of run NAME in
# NAME.out and NAME.log, its pid in run_pid[NAME], its exit status (once
# waited for) in run_status[NAME]. The single run of most cases is "cli".
declare -A run_pid run_program run_status

# start_run NAME PROGRAM ARGS...: runs PROGRAM in the background on the host side.
# addrix-cli, wherever it comes in ARGS, writes its diagnostic lines (--verbose).
start_run() {
    local name=$1
    shift
    run_program[$name]=$(basename "$1")
    local argument arguments=()
    for argument in "$@"; do
        arguments+=("$argument")
        [[ $argument == "$cli" ]] && arguments+=(--verbose)
    done
    "$lab" exec host "${arguments[@]}" >"$work/$name.out" 2>"$work/$name.log" &
    run_pid[$name]=$!
    pids+=("$!")
}

# wait_run NAME SECONDS: waits for run NAME, at most SECONDS.
wait_run() {
    local name=$1 seconds=$2 tries
    for ((tries = seconds * 20; tries > 0; tries--)); do
        kill -0 "${run_pid[$name]}" 2>/dev/null || break
        sleep 0.05
    done
    ((tries > 0)) || fail "${run_program[$name]} ($name) still running after ${seconds}s"
    wait "${run_pid[$name]}"
    run_status[$name]=$?
}

start_on_host() {
    start_run cli "$@"
    cli_pid=${run_pid[cli]}
}

start_cli() { start_on_host "$cli" "$@"; }

wait_cli() {
    wait_run cli "$1"
    cli_status=${run_status[cli]}
}

# expect_run_status NAME STATUS
expect_run_status() {
    [[ ${run_status[$1]} -eq $2 ]] || fail "$1 exited with ${run_status[$1]}, expected $2"
}

expect_status() {
    [[ $cli_status -eq $1 ]] || fail "addrix-cli exited with $cli_status, expected $1"
}

expect_output() {
    grep -qF -- "$1" "$work/cli.out" || fail "output lacks: $1"
}

expect_log() {
    grep -qF -- "$1" "$work/cli.log" || fail "log lacks: $1"
}

log_count() { grep -cF -- "$1" "$work/cli.log"; }

permanent_entry_added() { grep -q "^$device_ip dev lab0 lladdr .* PERMANENT" "$work/neigh"; }

# expect_no_entry_left [ADDRESS]
expect_no_entry_left() {
    local address=${1:-$device_ip}
    if "$lab" exec host ip neigh show "$address" dev lab0 | grep -q PERMANENT; then
        fail "a permanent neighbour entry for $address is left"
    fi
}

# run_dialog TEST HELPER: one case of the dialog's test program, offscreen,
# its job run by HELPER (empty: in the dialog's process); it must pass.
run_dialog() {
    [[ -x $dialog_test ]] || fail "no dialog test program given"
    export QT_QPA_PLATFORM=offscreen ADDRIX_E2E_SERIAL=$device_mac ADDRIX_E2E_ADDRESS=$device_ip
    export ADDRIX_E2E_HELPER=$2 GTEST_FILTER="DialogInLab.$1"
    start_run dialog "$dialog_test"
    wait_run dialog 90
    expect_run_status dialog 0
    grep -qF "[  PASSED  ] 1 test." "$work/dialog.out" || fail "the dialog's case did not pass"
}

# expect_refused_as_held NAME: run NAME found its address held by another
# run: exit 6, message 212, and nothing sent to the address.
expect_refused_as_held() {
    wait_run "$1" 10
    expect_run_status "$1" 6
    grep -qF "The IP address $device_ip is being assigned by another run" "$work/$1.out" ||
        fail "$1 run: no refusal"
    grep -q "Ping '$device_ip'\|Arp probe" "$work/$1.log" && fail "the $1 run probed the address"
}

# No helper process is left on the host side (its closer of packet sockets
# ends a moment after it).
expect_no_helper_left() {
    local tries
    for ((tries = 40; tries > 0; tries--)); do
        pgrep -f "^$cli " >/dev/null || return 0
        sleep 0.05
    done
    fail "a helper is still running: $(pgrep -af "^$cli ")"
}

# Our tag on the neighbour entries we add.
tag=173

# The addresses of the tagged entries on the host side, one a line.
tagged_entries() { "$lab" exec host ip neigh show proto "$tag" | awk '$0 ~ /PERMANENT/ {print $1}'; }

# The payload sizes of the job's pings, in order, from the log.
ping_sizes() {
    sed -n "s/.*Zorvel::Ping - Ping '$device_ip', timeout 1000, size \([0-9]*\)$/\1/p" "$work/cli.log" | tr '\n' ' '
}

# No permanent or tagged neighbour entry is left on the host side.
expect_neighbour_table_clean() {
    local left
    left=$("$lab" exec host ip neigh show dev lab0 | grep PERMANENT)
    [[ -z $left ]] || fail "permanent neighbour entries left: $left"
    [[ -z $(tagged_entries) ]] || fail "tagged entries left: $(tagged_entries)"
}

# A list of ten devices, 02C0A7000010 to 02C0A7000019 at 10.213.7.60 to .69.
batch_serial() { printf '02C0A70000%02d' $((10 + $1)); }
batch_address() { echo "10.213.7.$((60 + $1))"; }
write_batch_list() {
    local i
    {
        echo "serial,address,label"
        echo "# ten cameras"
        for ((i = 0; i < 10; i++)); do echo "$(batch_serial $i),$(batch_address $i),camera $i"; done
    } >"$work/list.csv"
}

# The outcome of the device on list line LINE in the report.
report_outcome() { awk -F, -v line="$1" '$1 == line {print $5}' "$work/report.csv"; }

# The device side's own MAC, as the real programs below send from it.
set_device_mac() {
    "$lab" exec device ip link set lab1 down
    "$lab" exec device ip link set lab1 address "$1"
    "$lab" exec device ip link set lab1 up
}

# start_device NAME PROGRAM ARGS...: a real device-side program, in the
# device namespace only, its output in NAME.log.
start_device() {
    local name=$1
    shift
    "$lab" exec device timeout 30 "$@" >"$work/$name.log" 2>&1 &
    pids+=($!)
}

# start_watch NAME ARGS...: addrix-cli watch on the host side, once it listens.
start_watch() {
    local name=$1
    shift
    start_run "$name" "$cli" watch --interface lab0 "$@"
    wait_for_line "$work/$name.log" "AddrixCli::Watch - Watching" 10 || fail "$name: watch did not start"
}

# expect_watched FILE PYTHON: the JSON objects of a watch in `objects`, and
# PYTHON asserting what they must hold.
expect_watched() {
    python3 - "$work/$1" "$2" <<'PY' || fail "$1: $(cat "$work/$1")"
import json, sys
objects = [json.loads(line) for line in open(sys.argv[1]).read().splitlines()]
for o in objects:
    assert list(o) == ["mac", "serial", "kind", "target", "details", "host_name", "vendor_class",
                       "requested_address", "system_name", "address", "interface", "first_seen",
                       "last_seen", "frames"], o
    assert o["interface"] == "lab0" and o["frames"] >= 1, o
exec(sys.argv[2])
PY
}

# make_lock_store GROUP: the address locks as the package makes them, from
# its tmpfiles.d file with GROUP for addrix, in the case's own /run.
make_lock_store() {
    [[ -n ${ADDRIX_OWN_RUN:-} ]] || fail "the lock store would be made in the machine's /run"
    sed "s/ root addrix / root $1 /" "$(dirname "$lab")/../resources/linux/tmpfiles.conf" >"$work/tmpfiles.conf"
    systemd-tmpfiles --create "$work/tmpfiles.conf" || fail "systemd-tmpfiles --create"
    expect_lock_store_intact "$1"
    lock_store_inode=$(stat -c %i /run/addrix/locks)
}

# expect_lock_store_intact GROUP: the folder and its one file, as made.
expect_lock_store_intact() {
    [[ $(stat -c '%u:%g %a %F' /run/addrix) == "0:$1 750 directory" ]] ||
        fail "/run/addrix is $(stat -c '%u:%g %a %F' /run/addrix)"
    [[ $(stat -c '%u:%g %a %F' /run/addrix/locks) == "0:$1 660 fifo" ]] ||
        fail "/run/addrix/locks is $(stat -c '%u:%g %a %F' /run/addrix/locks)"
    [[ -z ${lock_store_inode:-} || $(stat -c %i /run/addrix/locks) == "$lock_store_inode" ]] ||
        fail "/run/addrix/locks was replaced"
    [[ $(ls -A /run/addrix) == locks ]] || fail "/run/addrix holds $(ls -A /run/addrix)"
}

# The byte of ADDRESS in the host side's namespace, as addrix-cli locks it.
lock_byte() {
    local inode a b c d
    inode=$("$lab" exec host stat -L -c %i /proc/self/ns/net)
    IFS=. read -r a b c d <<<"$1"
    echo $(((((inode - 0xE0000000) << 32) | (a << 24 | b << 16 | c << 8 | d)) << 1))
}

# hold_lock NAME USER_COMMAND... -- ADDRESS KIND: USER_COMMAND holds, from
# the host side, "byte" (as a run does: an open file's lock of the byte),
# "process" (a process's lock of the byte) or "from" (an open file's lock
# from the byte to the end) of ADDRESS's lock, until it is killed.
hold_lock() {
    local name=$1 user=()
    shift
    while [[ $1 != -- ]]; do user+=("$1"); shift; done
    local start kind=$3
    start=$(lock_byte "$2")
    start_run "$name" "${user[@]}" /usr/bin/python3 -c "
import fcntl, os, struct, sys, time
start, kind = int(sys.argv[1]), sys.argv[2]
fd = os.open('/run/addrix/locks', os.O_RDWR | os.O_NONBLOCK)
command = fcntl.F_SETLK if kind == 'process' else fcntl.F_OFD_SETLK
fcntl.fcntl(fd, command, struct.pack('hh4xqqi4x', fcntl.F_WRLCK, 0, start, 0 if kind == 'from' else 1, 0))
print('holding', flush=True)
time.sleep(60)" "$start" "$kind"
    wait_for_line "$work/$name.out" holding 10 || fail "$name did not take its lock: $(cat "$work/$name.log")"
}

"$lab" up || fail "lab up"

case "$case_name" in
    listening_device)
        # A device that takes its address from the 479-byte ping, so the log
        # shows the whole cycle: five test pings, then 0, 408 and 479 bytes.
        start_devsim --duration 60 --accept-sizes 479 "$device_mac"
        start_neighbour_monitor
        start_cli set "$device_mac" "$device_ip" --timeout 60
        wait_cli 70
        expect_status 0
        expect_output "The IP address $device_ip was successfully assigned"
        expect_output "to $device_mac."
        grep -q "\"event\":\"adopted\".*\"ip\":\"$device_ip\"" "$work/events" || fail "device did not adopt $device_ip"
        [[ $(log_count "SetIP::MultiPing - Ping '$device_ip'") -eq 5 ]] || fail "not five test pings"
        [[ "$(ping_sizes)" == "0 0 0 0 0 0 408 479 " ]] || fail "ping sizes: $(ping_sizes)"
        expect_log "Arp add ip: '$device_ip' for eth '02-C0-A7-00-00-01'."
        expect_log "SetIP::Run - Done"
        permanent_entry_added || fail "the job never added the neighbour entry"
        expect_no_entry_left
        ;;
    address_in_use)
        start_devsim --duration 30 --preassigned "$other_mac=$device_ip" "$device_mac"
        start_neighbour_monitor
        start_cli --quiet set "$device_mac" "$device_ip" --timeout 30
        wait_cli 40
        expect_status 3
        expect_output "The IP address $device_ip is already in use."
        [[ $(grep -c '"event":"seen".*"kind":"echo"' "$work/events") -eq 1 ]] || fail "not exactly one test ping"
        # Quiet: the error lines only.
        expect_log "QRM:E:SetIP::Run - Address '$device_ip' is already in use, cannot use address"
        grep -qv "^QRM:E:" "$work/cli.log" && fail "--quiet let other lines through"
        permanent_entry_added && fail "a permanent neighbour entry was added"
        grep -q '"event":"adopted"' "$work/events" && fail "the waiting device adopted an address"
        ;;
    unreachable)
        # A router answers every echo with "host unreachable": no answer.
        start_devsim --duration 30 --unreachable "$device_ip"
        start_cli set "$device_mac" "$device_ip" --timeout 9
        wait_cli 20
        expect_status 4
        expect_output "Failed to assign IP address $device_ip to $device_mac."
        grep -q '"kind":"unreachable"' "$work/events" || fail "the router never answered"
        expect_log "SetIP::Run - Done"
        grep -q "IPSet device" "$work/cli.log" && fail "an unreachable reply counted as an answer"
        expect_no_entry_left
        # Each echo takes its whole second however early the error came:
        # about nine requests in nine seconds, not a flood.
        requests=$(grep -c '"event":"seen".*"kind":"unreachable"' "$work/events")
        ((requests <= 11)) || fail "$requests echo requests in 9 s"
        # The home page's four pings take their 500 ms each.
        start_cli home "$device_ip"
        wait_cli 10
        expect_status 5
        home_requests=$(($(grep -c '"event":"seen".*"kind":"unreachable"' "$work/events") - requests))
        ((home_requests <= 4)) || fail "$home_requests echo requests from home"
        ;;
    one_echo_socket)
        # A run against an address nobody has, at the default interval and
        # at the shortest: every echo request of the run goes through one
        # ICMP socket (one more is opened and closed to learn the rights).
        command -v strace >/dev/null || { echo "SKIPPED: no strace"; exit 77; }
        for interval in 1000 100; do
            start_on_host strace -f -qq -e trace=socket -o "$work/sockets_$interval" \
                "$cli" set "$device_mac" "$device_ip" --timeout 10 --interval "$interval"
            wait_cli 25
            expect_status 4
            requests=$(grep -c "Zorvel::Ping - Ping '$device_ip', timeout 1000" "$work/cli.log")
            ((requests >= 6)) || fail "only $requests echo requests at $interval ms"
            sockets=$(grep -c "IPPROTO_ICMP" "$work/sockets_$interval")
            ((sockets <= 2)) || fail "$sockets ICMP sockets at $interval ms for $requests requests: $(cat "$work/sockets_$interval")"
        done
        ;;
    lossy_link)
        start_devsim --duration 60 --drop-percent 30 --seed 7 "$device_mac"
        start_cli set "$device_mac" "$device_ip" --timeout 60
        wait_cli 70
        expect_status 0
        expect_output "The IP address $device_ip was successfully assigned"
        expect_no_entry_left
        ;;
    sigint_test_pings | sigint_loop)
        start_devsim --duration 30 --listen-after 1000 "$device_mac"
        start_neighbour_monitor
        start_cli set "$device_mac" "$device_ip" --timeout 30
        if [[ $case_name == sigint_test_pings ]]; then
            wait_for_line "$work/cli.log" "SetIP::MultiPing - Ping '$device_ip'" 10 || fail "no test ping"
        else
            wait_for_line "$work/cli.log" "size 408" 20 || fail "no assignment ping"
        fi
        # "ip netns exec" runs addrix-cli in its own process: cli_pid is it.
        kill -s INT "$cli_pid"
        wait_cli 15
        expect_status 130
        expect_log "SetIP::Cancel - Cancel"
        expect_log "SetIP::Run - Done"
        if [[ $case_name == sigint_test_pings ]]; then
            # Cancelled before the address was found free: nothing is added.
            grep -qF "Arp add ip: '$device_ip'" "$work/cli.log" && fail "an entry was added after the cancel"
            permanent_entry_added && fail "a permanent neighbour entry was added"
        else
            expect_log "Arp delete ip: '$device_ip' "
        fi
        expect_no_entry_left
        [[ -z $(tagged_entries) ]] || fail "tagged entries left: $(tagged_entries)"
        ;;
    closed_output)
        # The reader of the output is gone before the outcome is written.
        start_devsim --duration 30 --listen-after 1 "$device_mac"
        start_neighbour_monitor
        ("$lab" exec host "$cli" --verbose set "$device_mac" "$device_ip" --timeout 30 2>"$work/cli.log" | true
            echo "${PIPESTATUS[0]}" >"$work/status") &
        run_pid[cli]=$! run_program[cli]="addrix-cli | true"
        pids+=("$!")
        wait_run cli 40
        cli_status=$(cat "$work/status")
        expect_status 0
        expect_log "SetIP::Run - Done"
        permanent_entry_added || fail "the job never added the neighbour entry"
        expect_no_entry_left
        ;;
    held_address)
        # The first run holds the address for its whole life; a second one,
        # for another device, is refused before it sends anything.
        start_devsim --duration 60 --listen-after 8 "$device_mac"
        start_neighbour_monitor
        start_run first "$cli" set "$device_mac" "$device_ip" --timeout 40
        wait_for_line "$work/first.log" "SetIP::MultiPing - Ping '$device_ip'" 10 || fail "no test ping"
        start_run second "$cli" set "$other_mac" "$device_ip" --timeout 40
        expect_refused_as_held second
        wait_run first 40
        expect_run_status first 0
        grep -qF "The IP address $device_ip was successfully assigned" "$work/first.out" || fail "first run: no success"
        grep -qi "lladdr 02:c0:a7:00:00:02" "$work/neigh" && fail "the second run touched the neighbour table"
        expect_no_entry_left
        ;;
    stop_signals)
        # Every signal that would end addrix-cli and can be caught stops its
        # run as Ctrl-C does: the entry goes, then the process ends with 128
        # plus the signal's number. One run a signal, each for an address of
        # its own, all in their loops at once.
        signals=(HUP INT QUIT TERM USR1 USR2 ALRM VTALRM PROF XCPU XFSZ IO PWR STKFLT ABRT TRAP SYS
            RTMIN RTMIN+5 RTMAX)
        start_neighbour_monitor
        for index in "${!signals[@]}"; do
            start_run "sig$index" "$cli" set "$device_mac" "10.213.7.$((100 + index))" --timeout 60
        done
        for index in "${!signals[@]}"; do
            wait_for_line "$work/sig$index.log" "size 408" 40 || fail "SIG${signals[index]}: no assignment ping"
        done
        for index in "${!signals[@]}"; do kill -s "${signals[index]}" "${run_pid[sig$index]}"; done
        for index in "${!signals[@]}"; do
            wait_run "sig$index" 20
            expect_run_status "sig$index" $((128 + $(kill -l "${signals[index]}")))
            grep -qF "SetIP::Cancel - Cancel" "$work/sig$index.log" || fail "SIG${signals[index]}: no cancel"
            grep -qF "Arp delete ip: '10.213.7.$((100 + index))' " "$work/sig$index.log" ||
                fail "SIG${signals[index]}: the entry was not removed"
        done
        expect_neighbour_table_clean
        ;;
    lock_members)
        # Two members of the group and a user outside it try every way to
        # take, break or pre-empt a lock that a member's run holds: never two
        # runs on one address, never a false reason.
        group=axlkg$$ first=axlka$$ second=axlkb$$
        groupadd "$group" || fail "groupadd"
        throwaway_groups+=("$group")
        for user in "$first" "$second"; do
            useradd --no-create-home --user-group --groups "$group" --shell /usr/sbin/nologin "$user" ||
                fail "useradd $user"
            throwaway_users+=("$user") throwaway_groups+=("$user")
        done
        gid=$(getent group "$group" | cut -d: -f3)
        make_lock_store "$gid"
        as_second=(setpriv --reuid="$second" --regid="$second" --init-groups /usr/bin/env)
        # addrix-cli as a member runs it: the two rights, no others.
        rights=(--inh-caps=+net_admin,+net_raw --ambient-caps=+net_admin,+net_raw /usr/bin/env)
        first_with_rights=(setpriv --reuid="$first" --regid="$first" --init-groups "${rights[@]}")
        second_with_rights=(setpriv --reuid="$second" --regid="$second" --init-groups "${rights[@]}")
        start_neighbour_monitor
        start_run first "${first_with_rights[@]}" "$cli" set "$device_mac" "$device_ip" --timeout 90
        wait_for_line "$work/first.log" "size 408" 30 || fail "the first member's run did not reach its loop"

        # Break, replace or plant: the folder and the file are root's alone.
        used_before=$(df --output=used /run | tail -n 1)
        attacks=(
            "rm -f /run/addrix/locks"
            "mv /run/addrix/locks /run/addrix/old"
            "mkfifo /run/addrix/x"
            "touch /run/addrix/net-x"
            "ln -s /tmp /run/addrix/x"
            "mkdir /run/addrix/x"
            "chmod 000 /run/addrix/locks"
            "chmod 0777 /run/addrix"
            "truncate -s 1G /run/addrix/locks"
            "dd if=/dev/zero of=/run/addrix/fill bs=1M count=8"
        )
        for attack in "${attacks[@]}"; do
            start_run attack "${as_second[@]}" timeout 5 sh -c "$attack"
            wait_run attack 10
            [[ ${run_status[attack]} -ne 0 ]] || fail "a member could: $attack"
            expect_lock_store_intact "$gid"
        done
        # What a member writes into the FIFO stays in a pipe's buffer of
        # bounded size: the writer stops there, and /run does not fill.
        start_run fill "${as_second[@]}" timeout 3 dd if=/dev/zero of=/run/addrix/locks bs=64k count=1024
        wait_run fill 10
        ((($(df --output=used /run | tail -n 1) - used_before) < 1024)) || fail "a member filled /run"
        expect_lock_store_intact "$gid"

        # A second member's run for the held address is refused as held,
        # and its clean keeps the live run's entry.
        start_run second "${second_with_rights[@]}" "$cli" set "$other_mac" "$device_ip" --timeout 10
        expect_refused_as_held second
        start_run second_clean "${second_with_rights[@]}" "$cli" clean
        wait_run second_clean 10
        expect_run_status second_clean 0
        [[ $(tagged_entries) == "$device_ip" ]] || fail "tagged entries after a member's clean: $(tagged_entries)"

        # Locks that no run takes: a member's program holds a process lock of
        # the byte of 10.213.7.51, or everything from the byte of .52 on.
        # A run for those is refused and told so, not that a run holds them;
        # clean keeps an orphan it cannot prove and says why.
        hold_lock process_lock "${as_second[@]}" -- 10.213.7.51 process
        hold_lock range_lock "${as_second[@]}" -- 10.213.7.52 from
        for address in 10.213.7.51 10.213.7.52; do
            start_run "pre_$address" "${first_with_rights[@]}" "$cli" set "$other_mac" "$address" --timeout 10
            wait_run "pre_$address" 10
            expect_run_status "pre_$address" 1
            grep -qF "the lock of $address in /run/addrix/locks is held by" "$work/pre_$address.out" ||
                fail "pre-empted $address: no true reason: $(cat "$work/pre_$address.out")"
            grep -qF "being assigned by another run" "$work/pre_$address.out" && fail "$address: told of a run"
        done
        "$lab" exec host ip neigh replace 10.213.7.53 lladdr 02:c0:a7:00:00:03 nud permanent dev lab0 proto "$tag"
        start_run clean_refused "$cli" clean
        wait_run clean_refused 10
        expect_run_status clean_refused 1
        grep -qF "cannot take the lock of 10.213.7.53, so its entry stays" "$work/clean_refused.log" ||
            fail "clean: no reason for the kept orphan"
        kill "${run_pid[range_lock]}" "${run_pid[process_lock]}"
        wait_run range_lock 10
        wait_run process_lock 10

        # A killed holder's lock goes with it: the orphan is then cleaned.
        start_run clean_after "$cli" clean
        wait_run clean_after 10
        expect_run_status clean_after 0
        grep -qF "removed 10.213.7.53" "$work/clean_after.out" || fail "clean kept the orphan after the holder died"

        # The first member's run was never disturbed.
        kill -0 "${run_pid[first]}" 2>/dev/null || fail "the first member's run ended early"
        kill -s INT "${run_pid[first]}"
        wait_run first 15
        expect_run_status first 130
        expect_neighbour_table_clean
        expect_lock_store_intact "$gid"
        ;;
    lock_outside_group)
        # The lock store as the package makes it (the folder root, its group,
        # 0750; in it the FIFO "locks", root, the group, 0660), for a group of
        # the case's own: a member of it, and nobody, who is not.
        group=61234 member=61235 outsider=65534
        make_lock_store "$group"
        as_outsider=(setpriv --reuid="$outsider" --regid="$outsider" --clear-groups /usr/bin/env)
        as_outsider_with_rights=(setpriv --reuid="$outsider" --regid="$outsider" --clear-groups
            --inh-caps=+net_admin,+net_raw --ambient-caps=+net_admin,+net_raw /usr/bin/env)
        as_member=(setpriv --reuid="$member" --regid="$member" --groups="$group" /usr/bin/env)
        # addrix-cli as a member runs it: the two rights, no others.
        as_member_with_rights=(setpriv --reuid="$member" --regid="$member" --groups="$group"
            --inh-caps=+net_admin,+net_raw --ambient-caps=+net_admin,+net_raw /usr/bin/env)
        other_ip=10.213.7.51
        start_devsim --duration 90 "$device_mac" "$other_mac"
        start_neighbour_monitor

        # The outsider can neither open the lock file nor add one, and
        # meanwhile holds the abstract names that were the lock before.
        start_run open_outsider "${as_outsider[@]}" sh -c 'exec 3<>/run/addrix/locks'
        wait_run open_outsider 10
        [[ ${run_status[open_outsider]} -ne 0 ]] || fail "the outsider opened the lock file"
        start_run make_outsider "${as_outsider[@]}" touch /run/addrix/net-x
        wait_run make_outsider 10
        expect_lock_store_intact "$group"
        start_run names "${as_outsider[@]}" /usr/bin/python3 -c "
import socket, sys, time
held = []
for address in sys.argv[1:]:
    name = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    name.bind('\0addrix/address/' + address)
    held.append(name)
print('holding', flush=True)
time.sleep(60)" "$device_ip" "$other_ip"
        wait_for_line "$work/names.out" holding 10 ||
            fail "the outsider did not bind the names: $(cat "$work/names.log")"

        # With the rights but outside the group, a run is refused, and says
        # why: not the rights, the group.
        start_run outsider "${as_outsider_with_rights[@]}" "$cli" set "$device_mac" "$device_ip" --timeout 10
        wait_run outsider 10
        expect_run_status outsider 1
        grep -qF "Permission denied: only root and the members of the group $group may take an address lock" \
            "$work/outsider.out" || fail "outsider: no true reason"
        grep -q "CAP_NET_ADMIN" "$work/outsider.out" && fail "outsider: told of a missing right"

        # A member assigns the device all the same, and leaves nothing in
        # the folder.
        start_run member "${as_member_with_rights[@]}" "$cli" set "$device_mac" "$device_ip" --timeout 40
        wait_run member 50
        expect_run_status member 0
        grep -qF "The IP address $device_ip was successfully assigned" "$work/member.out" || fail "member: no success"
        expect_no_entry_left
        expect_lock_store_intact "$group"

        # So does root, for the other device.
        start_run root "$cli" set "$other_mac" "$other_ip" --timeout 40
        wait_run root 50
        expect_run_status root 0
        grep -qF "The IP address $other_ip was successfully assigned" "$work/root.out" || fail "root: no success"
        kill -0 "${run_pid[names]}" 2>/dev/null || fail "the outsider let go of the names early"

        # The byte is the lock: while a member holds it as a run does,
        # root's run for the address is refused before it sends anything.
        hold_lock holder "${as_member[@]}" -- "$device_ip" byte
        start_run refused "$cli" set "$device_mac" "$device_ip" --timeout 10
        expect_refused_as_held refused
        kill "${run_pid[holder]}"
        wait_run holder 10
        expect_neighbour_table_clean
        ;;
    after_sigkill)
        # A run killed in its loop leaves its tagged entry; meanwhile another
        # host has taken the address. The next run removes the orphan, so
        # that its test pings reach that host, and finds the address in use.
        start_neighbour_monitor
        start_cli set "$device_mac" "$device_ip" --timeout 30
        wait_for_line "$work/cli.log" "size 408" 20 || fail "no assignment ping"
        kill -s KILL "$cli_pid"
        wait_cli 10
        [[ $(tagged_entries) == "$device_ip" ]] || fail "no orphaned entry after SIGKILL: $(tagged_entries)"
        start_devsim --duration 30 --preassigned "$other_mac=$device_ip"
        start_cli set "$device_mac" "$device_ip" --timeout 30
        wait_cli 20
        expect_status 3
        expect_output "The IP address $device_ip is already in use."
        expect_log "Removing orphaned entry '$device_ip'"
        grep -q '"event":"replied".*"02:c0:a7:00:00:02","kind":"echo"' "$work/events" ||
            fail "the test pings never reached the host that has the address"
        expect_no_entry_left
        [[ -z $(tagged_entries) ]] || fail "tagged entries left: $(tagged_entries)"
        ;;
    silent_host)
        # A host that drops every ping but answers ARP still has the address.
        start_devsim --duration 30 --silent-host "$other_mac=$device_ip" "$device_mac"
        start_neighbour_monitor
        start_cli set "$device_mac" "$device_ip" --timeout 30
        wait_cli 20
        expect_status 3
        expect_output "The IP address $device_ip is already in use."
        expect_log "QRM:E:SetIP::Run - Address '$device_ip' is already in use, cannot use address"
        grep -q '"event":"replied".*"kind":"echo"' "$work/events" && fail "the silent host answered an echo"
        grep -q '"event":"replied".*"02:c0:a7:00:00:02","kind":"arp"' "$work/events" || fail "no ARP answer"
        permanent_entry_added && fail "a permanent neighbour entry was added"
        ;;
    no_rights)
        # Without CAP_NET_ADMIN the command says so before any probe.
        start_on_host capsh --drop=cap_net_admin -- -c "exec $cli --verbose set $device_mac $device_ip --timeout 60"
        wait_cli 10
        expect_status 1
        expect_log "CAP_NET_ADMIN"
        grep -q "Ping '$device_ip'" "$work/cli.log" && fail "pinged without the right to add the entry"
        # In a user namespace it seems to have every right, but the kernel
        # lets it open no packet socket for the ARP probe: an address that
        # could not be checked is not free, and the run ends at once, not
        # after its time, naming the check.
        start_neighbour_monitor
        start_on_host unshare --user --map-root-user "$cli" set "$device_mac" "$device_ip" --timeout 60
        wait_cli 30
        expect_status 1
        expect_output "could not check whether $device_ip is free: its ARP probe could not be sent"
        grep -q "size 408" "$work/cli.log" && fail "the job pinged without its entry"
        permanent_entry_added && fail "a permanent neighbour entry was added"
        ;;
    group_macs)
        # Broadcast, multicast and all-zero serial numbers name no device.
        for serial in FFFFFFFFFFFF 01005E000001 330000000001 000000000000; do
            start_cli set "$serial" "$device_ip" --timeout 30
            wait_cli 10
            expect_status 2
            expect_log "Invalid serial number!"
            grep -q "Ping" "$work/cli.log" && fail "$serial: pinged"
        done
        expect_no_entry_left
        ;;
    clean)
        # A live run's entry, an orphaned tagged entry and an entry of
        # someone else's: clean removes the orphan only, and lists it.
        start_devsim --duration 60 --listen-after 1000 "$device_mac"
        start_run live "$cli" set "$device_mac" "$device_ip" --timeout 50
        wait_for_line "$work/live.log" "size 408" 20 || fail "no assignment ping"
        "$lab" exec host ip neigh replace 10.213.7.51 lladdr 02:c0:a7:00:00:03 nud permanent dev lab0 proto "$tag"
        "$lab" exec host ip neigh replace 10.213.7.52 lladdr 02:c0:a7:00:00:04 nud permanent dev lab0
        start_cli clean
        wait_cli 10
        expect_status 0
        expect_output "10.213.7.51"
        grep -qF "$device_ip" "$work/cli.out" && fail "clean lists the live run's entry"
        grep -qF "10.213.7.52" "$work/cli.out" && fail "clean lists an entry that is not ours"
        [[ $(tagged_entries) == "$device_ip" ]] || fail "tagged entries after clean: $(tagged_entries)"
        "$lab" exec host ip neigh show 10.213.7.52 dev lab0 | grep -q PERMANENT || fail "clean removed a foreign entry"
        kill -s INT "${run_pid[live]}"
        wait_run live 15
        expect_run_status live 130
        [[ -z $(tagged_entries) ]] || fail "tagged entries left: $(tagged_entries)"
        # Nothing left to clean: clean says nothing and succeeds.
        start_cli clean
        wait_cli 10
        expect_status 0
        [[ ! -s $work/cli.out ]] || fail "clean listed: $(cat "$work/cli.out")"
        ;;
    foreign_entries)
        # Someone else's entry for the address, of each kind: set fails at
        # once naming it, before it sends anything, and neither set nor
        # clean changes it. The kernel's own state machine may age a dynamic
        # one: its address, flags and protocol are what must stay.
        foreign_kinds=(
            "nud noarp|noarp"
            "nud permanent|permanent"
            "nud reachable extern_learn|externally learned"
            "nud reachable proto 4|protocol 4"
        )
        entry_identity() {
            "$lab" exec host ip neigh show "$device_ip" dev lab0 nud all |
                sed -E 's/ lladdr [0-9a-f:]+//; s/ (REACHABLE|STALE|DELAY|PROBE|FAILED|INCOMPLETE)//; s/ +$//'
        }
        for foreign in "${foreign_kinds[@]}"; do
            entry=${foreign%%|*} kind=${foreign#*|}
            "$lab" exec host ip neigh replace "$device_ip" lladdr 02:c0:a7:00:00:09 $entry dev lab0 ||
                fail "could not add: $entry"
            before=$(entry_identity)
            [[ -n $before ]] || fail "no entry made: $entry"
            start_neighbour_monitor
            monitor_pid=${pids[-1]}
            start_cli set "$device_mac" "$device_ip" --timeout 60
            wait_cli 20
            expect_status 1
            said() { grep -qF -- "$1" "$work/cli.out" "$work/cli.log" || fail "$entry: not said: $1"; }
            said "The IP address $device_ip could not be bound to $device_mac"
            said "already holds an entry for $device_ip that is not TARVIK Addrix's: $device_ip at "
            said "on lab0 ($kind)"
            expect_log "The entry for '$device_ip' is not ours"
            grep -q "Ping '$device_ip'\|Arp probe" "$work/cli.log" && fail "$entry: the address was probed"
            [[ $(entry_identity) == "$before" ]] || fail "$entry: set changed it: $(entry_identity)"
            grep -q "proto $tag" "$work/neigh" && fail "$entry: an entry of ours was written"
            grep -q "^Deleted $device_ip " "$work/neigh" && fail "$entry: the entry was deleted"
            start_cli clean
            wait_cli 10
            expect_status 0
            grep -qF "$device_ip" "$work/cli.out" && fail "$entry: clean lists it"
            [[ $(entry_identity) == "$before" ]] || fail "$entry: clean changed it: $(entry_identity)"
            "$lab" exec host ip neigh del "$device_ip" dev lab0
            kill "$monitor_pid" 2>/dev/null
        done
        [[ -z $(tagged_entries) ]] || fail "tagged entries left: $(tagged_entries)"
        ;;
    router_address)
        # The host's own address, its default gateway and another route's
        # next hops are refused before anything is sent or changed: exit 2,
        # for set and for a batch row alike.
        "$lab" exec host ip route add default via 10.213.7.254 || fail "no default route"
        "$lab" exec host ip route add 10.77.0.0/16 via 10.213.7.253 || fail "no route"
        "$lab" exec host ip route add 10.78.0.0/16 nexthop via 10.213.7.251 nexthop via 10.213.7.252 ||
            fail "no multipath route"
        host_state() { "$lab" exec host sh -c 'ip neigh show nud permanent; ip neigh show nud noarp; ip route show table all'; }
        start_devsim --duration 30 "$device_mac"
        start_neighbour_monitor
        host_state >"$work/state.before"
        for router in 10.213.7.1 10.213.7.254 10.213.7.253 10.213.7.252; do
            start_cli set "$device_mac" "$router" --timeout 30
            wait_cli 10
            expect_status 2
            expect_log "The IP address $router is this computer's own address or one of its routers"
        done
        write_batch_list
        echo "02C0A7000031,10.213.7.254,gateway" >>"$work/list.csv"
        start_cli batch "$work/list.csv"
        wait_cli 10
        expect_status 2
        grep -qF "list.csv:13: The IP address 10.213.7.254 is this computer's own address or one of its routers" \
            "$work/cli.log" || fail "the batch row was not refused"
        grep -q "Ping\|Arp" "$work/cli.log" && fail "probed or changed the neighbour table"
        grep -q '"event":"seen"' "$work/events" && fail "something was sent to the device side"
        permanent_entry_added && fail "a permanent neighbour entry was added"
        host_state | cmp -s - "$work/state.before" || fail "the host's table changed: $(host_state | diff "$work/state.before" -)"
        ;;
    large_neighbour_table)
        # 4000 static entries on the host side, as on a host that routes for
        # others: set and clean read the whole table and keep every one.
        for ((i = 0; i < 4000; i++)); do
            printf 'neigh add 10.214.%d.%d lladdr 02:00:00:00:%02x:%02x nud permanent dev lab0\n' \
                $((i / 250)) $((1 + i % 250)) $((i / 256)) $((i % 256))
        done >"$work/statics.batch"
        "$lab" exec host ip -batch "$work/statics.batch" || fail "could not add the static entries"
        static_entries() { "$lab" exec host ip -4 neigh show nud permanent | grep -v " proto $tag" | sort; }
        static_entries >"$work/statics.before"
        [[ $(wc -l <"$work/statics.before") -eq 4000 ]] || fail "not 4000 static entries"
        start_devsim --duration 60 --listen-after 1 "$device_mac"
        start_neighbour_monitor
        start_cli set "$device_mac" "$device_ip" --timeout 40
        wait_cli 50
        expect_status 0
        expect_output "The IP address $device_ip was successfully assigned"
        permanent_entry_added || fail "the job never added the neighbour entry"
        expect_no_entry_left
        # An orphaned entry of ours among them, for clean to find.
        "$lab" exec host ip neigh replace 10.213.7.51 lladdr 02:c0:a7:00:00:03 nud permanent dev lab0 proto "$tag"
        start_cli clean
        wait_cli 10
        expect_status 0
        expect_output "removed 10.213.7.51 "
        [[ -z $(tagged_entries) ]] || fail "tagged entries left: $(tagged_entries)"
        static_entries | cmp -s - "$work/statics.before" || fail "the static entries changed"
        ;;
    home_page)
        start_devsim --duration 30 --preassigned "$device_mac=$device_ip"
        start_cli home "$device_ip"
        wait_cli 10
        expect_status 0
        expect_output "http://$device_ip"
        start_cli home 10.213.7.51
        wait_cli 10
        expect_status 5
        expect_output "There is no device with the IP address 10.213.7.51."
        [[ $(grep -c "Zorvel::Ping - Ping '10.213.7.51', timeout 500, size 0$" "$work/cli.log") -eq 4 ]] ||
            fail "not four pings of 500 ms"
        for address in 0.0.0.0 255.255.255.255 10.213.7.255 300.1.1.1 224.0.0.251 239.255.255.250 240.0.0.1; do
            start_cli home "$address"
            wait_cli 10
            expect_status 2
            grep -q "Ping" "$work/cli.log" && fail "home pinged $address"
        done
        ;;
    batch_outcomes)
        # Ten devices: one address is taken by another host, one device never
        # restarts (nothing emulates it), the others restart 6 to 9 s in.
        write_batch_list
        devices=()
        for ((i = 0; i < 10; i++)); do [[ $i -ne 7 ]] && devices+=("$(batch_serial $i)"); done
        start_devsim --duration 60 --listen-after 6 --listen-after-spread 3 \
            --preassigned "02AB00000003=$(batch_address 3)" "${devices[@]}"
        start_neighbour_monitor
        start_cli batch "$work/list.csv" --timeout 15 --report "$work/report.csv"
        wait_cli 60
        # In use (3) is more serious than a time-out (4).
        expect_status 3
        for ((i = 0; i < 10; i++)); do
            case $i in 3) expected=in_use ;; 7) expected=timed_out ;; *) expected=assigned ;; esac
            [[ $(report_outcome $((i + 3))) == "$expected" ]] ||
                fail "line $((i + 3)): $(report_outcome $((i + 3))), expected $expected"
            grep -q "\"event\":\"adopted\".*\"ip\":\"$(batch_address $i)\"" "$work/events"
            adopted=$?
            [[ $expected == assigned ]] && ((adopted != 0)) && fail "$(batch_address $i) was not adopted"
        done
        # Plain event lines (not a terminal), then the summary's totals.
        expect_output "line 5    $(batch_serial 2)  $(batch_address 2)     camera 2         waiting for restart"
        expect_output "10 devices: "
        expect_output "8 assigned"
        grep -q "^$(batch_address 3) dev lab0 lladdr .* PERMANENT" "$work/neigh" && fail "an entry for the address in use"
        expect_neighbour_table_clean
        ;;
    batch_invalid)
        # One bad line among good ones: every error is listed, nothing starts.
        write_batch_list
        sed -i "s/^$(batch_serial 4),.*/$(batch_serial 4),10.213.8.5,elsewhere/" "$work/list.csv"
        echo "$(batch_serial 1),10.213.7.99" >>"$work/list.csv"
        start_devsim --duration 30 "$(batch_serial 0)"
        start_neighbour_monitor
        start_cli batch "$work/list.csv"
        wait_cli 10
        expect_status 2
        grep -qF "list.csv:7: The adress 10.213.8.5 is not reachable from the local subnet." "$work/cli.log" ||
            fail "line 7 not refused"
        grep -qF "list.csv:13: serial number $(batch_serial 1) already on line 4" "$work/cli.log" ||
            fail "duplicate serial not refused"
        grep -q "Ping" "$work/cli.log" && fail "pinged"
        grep -q '"event":"seen"' "$work/events" && fail "something was sent to the device side"
        permanent_entry_added && fail "a permanent neighbour entry was added"
        expect_neighbour_table_clean
        ;;
    batch_sigint)
        # Devices that never restart: SIGINT while some wait and others are
        # queued; every entry goes, and the queued ones never start.
        write_batch_list
        start_devsim --duration 60 --listen-after 1000 "$(batch_serial 0)"
        start_neighbour_monitor
        # The list from standard input ("-"); a background job's own is /dev/null.
        start_on_host bash -c "exec '$cli' --verbose batch - --parallel 4 --timeout 50 \
            --report '$work/report.csv' <'$work/list.csv'"
        wait_for_line "$work/cli.out" "waiting for restart" 20 || fail "no device waits for its restart"
        sleep 1
        kill -s INT "$cli_pid"
        wait_cli 15
        expect_status 130
        [[ $(grep -c ',cancelled,' "$work/report.csv") -eq 4 ]] || fail "not four cancelled"
        [[ $(grep -c ',not_started,' "$work/report.csv") -eq 6 ]] || fail "not six left unstarted"
        grep -q "Ping '$(batch_address 9)'" "$work/cli.log" && fail "a queued device was pinged"
        grep -q "PERMANENT" "$work/neigh" || fail "no entry was ever added"
        expect_neighbour_table_clean
        ;;
    batch_killed)
        # Three devices restart at once, the others never: the batch is
        # killed with SIGKILL once the three are assigned. The report at its
        # path holds the header and each finished row all the same.
        write_batch_list
        start_devsim --duration 60 --listen-after 1 "$(batch_serial 0)" "$(batch_serial 1)" "$(batch_serial 2)"
        start_neighbour_monitor
        start_cli batch "$work/list.csv" --parallel 10 --timeout 50 --report "$work/report.csv"
        for ((tries = 600; tries > 0; tries--)); do
            [[ $(grep -c ',assigned,' "$work/report.csv" 2>/dev/null) -eq 3 ]] && break
            sleep 0.05
        done
        ((tries > 0)) || fail "the three assigned devices never reached the report"
        kill -s KILL "$cli_pid"
        wait_cli 10
        [[ $(head -n 1 "$work/report.csv") == "line,serial,address,label,outcome,seconds,exit" ]] ||
            fail "the report lost its header: $(cat "$work/report.csv")"
        for ((i = 0; i < 3; i++)); do
            [[ $(report_outcome $((i + 3))) == assigned ]] || fail "line $((i + 3)) lost: $(cat "$work/report.csv")"
        done
        [[ $(wc -l <"$work/report.csv") -eq 4 ]] || fail "rows of unfinished devices: $(cat "$work/report.csv")"
        # The killed run's entries are orphans; clean removes them.
        start_cli clean
        wait_cli 20
        expect_status 0
        expect_neighbour_table_clean
        ;;
    json_output)
        # set, home and batch with --json: one object a line, the documented fields.
        start_devsim --duration 60 --listen-after 6 "$device_mac" "$(batch_serial 0)" \
            --preassigned "02AB00000003=10.213.7.90"
        start_cli set "$device_mac" "$device_ip" --timeout 30 --json
        wait_cli 40
        expect_status 0
        python3 - "$work/cli.out" <<'PY' || fail "set --json: $(cat "$work/cli.out")"
import json, sys
lines = open(sys.argv[1]).read().splitlines()
# Once the address is found free and the entry set, the event; then the device.
assert len(lines) == 2, lines
event, o = json.loads(lines[0]), json.loads(lines[1])
assert list(event) == ["event", "serial", "address", "seconds"], event
assert event["event"] == "waiting_for_device" and event["address"] == "10.213.7.50", event
assert 0 < event["seconds"] <= o["seconds"], (event, o)
assert list(o) == ["serial", "address", "outcome", "exit", "seconds"], o
assert o["serial"] == "02C0A7000001" and o["address"] == "10.213.7.50" and o["outcome"] == "assigned", o
assert o["exit"] == 0 and o["seconds"] > 0, o
PY
        start_cli home 10.213.7.90 --json
        wait_cli 10
        expect_status 0
        python3 -c 'import json,sys; o=json.loads(open(sys.argv[1]).read()); assert o=={"address":"10.213.7.90","outcome":"found","url":"http://10.213.7.90","exit":0}, o' \
            "$work/cli.out" || fail "home --json: $(cat "$work/cli.out")"
        printf '%s,%s,first\n%s,%s\n' "$(batch_serial 0)" "$(batch_address 0)" 02AB00000009 10.213.7.90 >"$work/list.csv"
        start_cli batch "$work/list.csv" --timeout 30 --json
        wait_cli 40
        expect_status 3
        python3 - "$work/cli.out" <<'PY' || fail "batch --json: $(cat "$work/cli.out")"
import json, sys
objects = {}
for line in open(sys.argv[1]).read().splitlines():
    o = json.loads(line)
    assert list(o) == ["line", "serial", "address", "label", "outcome", "exit", "seconds"], o
    objects[o["line"]] = o
assert objects[1]["outcome"] == "assigned" and objects[1]["label"] == "first" and objects[1]["exit"] == 0, objects
assert objects[2]["outcome"] == "in_use" and objects[2]["label"] == "" and objects[2]["exit"] == 3, objects
PY
        expect_neighbour_table_clean
        ;;
    scan)
        # Four of the maker's devices and two other hosts have addresses; a
        # device still waiting for one has none. scan lists exactly the four.
        hosts=()
        for i in 1 2 3 4; do hosts+=(--preassigned "02C0A70001$(printf %02d $i)=10.213.7.$((100 + i))"); done
        hosts+=(--preassigned "0A1B2C000001=10.213.7.200" --silent-host "0A1B2C000002=10.213.7.3")
        start_devsim --duration 60 "${hosts[@]}" "$device_mac"
        start_neighbour_monitor
        start_cli scan
        wait_cli 20
        expect_status 0
        [[ $(awk '{print $1, $2}' "$work/cli.out" | tr '\n' ' ') == \
            "10.213.7.101 02:c0:a7:00:01:01 10.213.7.102 02:c0:a7:00:01:02 10.213.7.103 02:c0:a7:00:01:03 10.213.7.104 02:c0:a7:00:01:04 " ]] ||
            fail "scan found: $(cat "$work/cli.out")"
        start_cli scan --all --interface lab0 --json
        wait_cli 20
        expect_status 0
        python3 - "$work/cli.out" <<'PY' || fail "scan --all --json: $(cat "$work/cli.out")"
import json, sys
hosts = [json.loads(line) for line in open(sys.argv[1]).read().splitlines()]
assert [h["address"] for h in hosts] == ["10.213.7.3", "10.213.7.101", "10.213.7.102", "10.213.7.103",
                                         "10.213.7.104", "10.213.7.200"], hosts
for h in hosts:
    assert list(h) == ["address", "mac", "rtt_ms", "maker", "interface"], h
    assert h["maker"] == h["mac"].startswith("02:c0:a7") and h["interface"] == "lab0" and h["rtt_ms"] >= 0, h
PY
        # A subnet larger than allowed is refused before anything is sent.
        start_cli scan --max-hosts 253
        wait_cli 10
        expect_status 2
        grep -qF "10.213.7.0/24" "$work/cli.log" || fail "the refusal does not name the subnet"
        # The sweep leaves nothing in the neighbour table.
        grep -qE "^10\.213\.7\.(3|10[1-4]|200) " "$work/neigh" && fail "the scan changed the neighbour table"
        expect_neighbour_table_clean
        ;;
    watch_dhcp)
        # busybox's DHCP client on a device of the maker's, before it has an
        # address: listed with its DHCP request and the host name it sent.
        set_device_mac 02:c0:a7:00:00:01
        start_watch json --duration 12 --json
        start_watch plain --duration 12
        start_device udhcpc busybox udhcpc -i lab1 -f -q -n -t 3 -T 1 -s /bin/true -x hostname:cam-4
        wait_run json 20
        wait_run plain 20
        expect_run_status json 0
        expect_run_status plain 0
        expect_watched json.out '
assert objects, "nothing listed"
assert {o["mac"] for o in objects} == {"02:c0:a7:00:00:01"}, objects
first = objects[0]
assert first["serial"] == "02C0A7000001" and first["kind"] == "DHCP request", first
assert first["host_name"] == "cam-4" and first["address"] is None and first["target"] is None, first
assert first["details"].startswith("discover, host cam-4"), first
'
        grep -q "^02:c0:a7:00:00:01  02C0A7000001  -  .* lab0 .* DHCP request: discover, host cam-4" "$work/plain.out" ||
            fail "plain watch: $(cat "$work/plain.out")"
        ;;
    watch_arping)
        # iputils' arping checking whether an address is free: an ARP probe.
        set_device_mac 02:c0:a7:00:00:01
        start_watch cli --duration 8 --json
        start_device arping arping -D -c 3 -I lab1 10.213.7.77
        wait_run cli 15
        expect_run_status cli 0
        expect_watched cli.out '
assert objects, "nothing listed"
assert objects[0]["kind"] == "ARP probe" and objects[0]["target"] == "10.213.7.77", objects
assert objects[0]["address"] is None and objects[0]["serial"] == "02C0A7000001", objects
'
        ;;
    watch_autoipd)
        # avahi-autoipd taking a link-local address: its probes and
        # announcements are a link-local claim.
        set_device_mac 02:c0:a7:00:00:01
        start_watch cli --duration 15 --json
        start_device autoipd avahi-autoipd --force-bind --no-drop-root --no-chroot --no-proc-title lab1
        wait_run cli 25
        expect_run_status cli 0
        expect_watched cli.out '
kinds = [o["kind"] for o in objects]
assert kinds and set(kinds) == {"link-local claim"}, objects
assert objects[0]["target"].startswith("169.254."), objects
'
        ;;
    watch_all)
        # A device of another maker probes, then one of ours: only --all
        # lists the other maker's.
        start_watch maker --duration 12 --json
        start_watch all --duration 12 --json --all
        set_device_mac 0a:1b:2c:00:00:07
        "$lab" exec device timeout 10 arping -D -c 2 -I lab1 10.213.7.78 >/dev/null
        set_device_mac 02:c0:a7:00:00:05
        "$lab" exec device timeout 10 arping -D -c 2 -I lab1 10.213.7.79 >/dev/null
        wait_run maker 20
        wait_run all 20
        expect_run_status maker 0
        expect_run_status all 0
        expect_watched maker.out '
assert [(o["mac"], o["target"]) for o in objects] == [("02:c0:a7:00:00:05", "10.213.7.79")], objects
'
        expect_watched all.out '
probes = [(o["mac"], o["target"]) for o in objects if o["kind"] == "ARP probe"]
assert probes == [("0a:1b:2c:00:00:07", "10.213.7.78"), ("02:c0:a7:00:00:05", "10.213.7.79")], objects
'
        ;;
    watch_other_hosts)
        # A shared segment: a bridge in a namespace of its own that learns no
        # MAC, so that it floods every frame to every port, as a hub or a
        # mirrored switch port does. Two plain kernel hosts on it ping each
        # other by unicast (each knows the other's MAC: no ARP), and this
        # host's port is promiscuous. watch --all on every adapter lists the
        # device that probes by broadcast, and none of what the two hosts say
        # to each other; every multicast group is taken on the Ethernet
        # adapters only while it watches, and the adapters are left as they were.
        bridge_ns="$ADDRIX_LAB-br" a_ns="$ADDRIX_LAB-a" b_ns="$ADDRIX_LAB-b"
        extra_namespaces+=("$bridge_ns" "$a_ns" "$b_ns")
        for ns in "$bridge_ns" "$a_ns" "$b_ns"; do
            ip netns add "$ns" || fail "namespace $ns"
            ip netns exec "$ns" sysctl -q -w net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
        done
        ip -n "$bridge_ns" link add br0 type bridge ageing_time 0 || fail "bridge"
        # port NAMESPACE INTERFACE MAC: a veth from the bridge to INTERFACE in NAMESPACE.
        port() {
            ip -n "$bridge_ns" link add "p-$2" type veth peer name "$2" netns "$1" || fail "port $2"
            [[ -z $3 ]] || ip -n "$1" link set "$2" address "$3"
            ip -n "$bridge_ns" link set "p-$2" master br0 up
            ip -n "$1" link set "$2" up
        }
        a_mac=0a:1b:2c:00:09:11 b_mac=02:c0:a7:00:09:12
        port "$a_ns" wa0 "$a_mac"
        port "$b_ns" wb0 "$b_mac"
        port "$ADDRIX_LAB-host" watch0 ""
        port "$ADDRIX_LAB-dev" wdev0 02:c0:a7:00:00:05
        ip -n "$bridge_ns" link set br0 up
        ip -n "$a_ns" addr add 10.213.9.11/24 dev wa0
        ip -n "$b_ns" addr add 10.213.9.12/24 dev wb0
        ip -n "$a_ns" neigh replace 10.213.9.12 lladdr "$b_mac" nud permanent dev wa0
        ip -n "$b_ns" neigh replace 10.213.9.11 lladdr "$a_mac" nud permanent dev wb0
        "$lab" exec host ip link set watch0 promisc on
        # What the kernel counts of the whole-multicast memberships, and the
        # flags the adapters were given: "IF COUNT FLAGS" for each.
        adapter_state() {
            local link
            for link in watch0 lab0 lo; do
                echo "$link $("$lab" exec host ip -d link show "$link" | grep -o 'allmulti [0-9]*' | cut -d' ' -f2)" \
                    "$("$lab" exec host cat "/sys/class/net/$link/flags")"
            done
        }
        before=$(adapter_state)
        [[ $before == *"watch0 0 "* && $before == *"lo 0 "* ]] || fail "adapters before: $before"
        rx_before=$("$lab" exec host cat /sys/class/net/watch0/statistics/rx_packets)
        start_run cli "$cli" watch --all --json --duration 10
        wait_for_line "$work/cli.log" "AddrixCli::Watch - Watching" 10 || fail "watch did not start"
        during=$(adapter_state)
        [[ $during == *"watch0 1 "* && $during == *"lab0 1 "* && $during == *"lo 0 "* ]] ||
            fail "adapters while watching: $during"
        ip netns exec "$a_ns" ping -c 20 -i 0.2 -W 1 10.213.9.12 >"$work/ping_a.log" 2>&1 &
        pids+=($!)
        ip netns exec "$b_ns" ping -c 20 -i 0.2 -W 1 10.213.9.11 >"$work/ping_b.log" 2>&1 &
        pids+=($!)
        sleep 2
        "$lab" exec device timeout 10 arping -D -c 2 -I wdev0 10.213.9.77 >/dev/null
        wait_run cli 20
        expect_run_status cli 0
        grep -q " 0% packet loss" "$work/ping_a.log" || fail "the hosts could not ping each other: $(cat "$work/ping_a.log")"
        # The hosts' frames reached this host's adapter, but not the program.
        rx=$(($("$lab" exec host cat /sys/class/net/watch0/statistics/rx_packets) - rx_before))
        ((rx >= 40)) || fail "only $rx frames reached watch0: the bridge did not flood"
        # The two hosts send nothing to everyone (no ARP: each knows the
        # other's MAC), so neither may be listed; whatever else the segment
        # sends to everyone (a port's IGMP report, say) may be.
        python3 - "$work/cli.out" "$a_mac" "$b_mac" <<'PY' || fail "watch --all: $(cat "$work/cli.out")"
import json, sys
objects = [json.loads(line) for line in open(sys.argv[1]).read().splitlines()]
assert not {o["mac"] for o in objects} & set(sys.argv[2:]), objects
device = [o for o in objects if o["mac"] == "02:c0:a7:00:00:05"]
assert len(device) == 1, objects
assert device[0]["kind"] == "ARP probe" and device[0]["target"] == "10.213.9.77", objects
assert device[0]["interface"] == "watch0", objects
PY
        after=$(adapter_state)
        [[ $after == "$before" ]] || fail "adapters changed: before $before, after $after"
        ;;
    seen_set)
        # A device that asks for an address by DHCP (busybox's client, from
        # the device's MAC) before it listens for its own: set tells that it
        # was seen before it tells the outcome.
        set_device_mac 02:c0:a7:00:00:01
        start_device udhcpc busybox udhcpc -i lab1 -f -q -n -t 25 -T 1 -s /bin/true -x hostname:cam-4
        start_devsim --duration 60 --listen-after 8 "$device_mac"
        start_cli set "$device_mac" "$device_ip" --timeout 40 --json
        wait_cli 50
        expect_status 0
        python3 - "$work/cli.out" <<'PY' || fail "set --json: $(cat "$work/cli.out")"
import json, sys
objects = [json.loads(line) for line in open(sys.argv[1]).read().splitlines()]
assert objects[-1]["outcome"] == "assigned", objects
seen = [o for o in objects if o.get("event") == "device_seen"]
assert seen and seen[0]["kind"] == "DHCP request" and seen[0]["serial"] == "02C0A7000001", objects
assert list(seen[0]) == ["event", "serial", "kind", "details", "time"], seen[0]
assert objects.index(seen[0]) < len(objects) - 1, objects
PY
        expect_log "Device '02C0A7000001' seen on lab0: DHCP request"
        expect_no_entry_left
        ;;
    seen_timeout)
        # The device asks for an address, but the serial number typed is one
        # digit off: the time-out's message, then "not seen". With the right
        # serial number and no devsim, the device was seen, sending DHCP.
        set_device_mac 02:c0:a7:00:00:01
        start_device udhcpc busybox udhcpc -i lab1 -f -q -n -t 25 -T 1 -s /bin/true
        start_cli set 02C0A7000007 "$device_ip" --timeout 6
        wait_cli 20
        expect_status 4
        # 207, then whether the device was seen, then what the network did.
        [[ $(tail -n 3 "$work/cli.out" | head -n 1) == "Failed to assign IP address $device_ip to 02C0A7000007." ]] ||
            fail "message 207 is not third from last: $(cat "$work/cli.out")"
        tail -n 2 "$work/cli.out" | head -n 1 | grep -q "^Device 02C0A7000007 not seen: .*Check the serial number, the cable and the VLAN" ||
            fail "no \"not seen\": $(cat "$work/cli.out")"
        tail -n 1 "$work/cli.out" | grep -q "^The network was there throughout" ||
            fail "no word on the network: $(cat "$work/cli.out")"
        start_cli set "$device_mac" "$device_ip" --timeout 6
        wait_cli 20
        expect_status 4
        expect_output "device seen: DHCP request, "
        tail -n 2 "$work/cli.out" | head -n 1 | grep -q "^Device $device_mac seen; it last sent: DHCP request (discover" ||
            fail "no summary of what was seen: $(cat "$work/cli.out")"
        expect_no_entry_left
        ;;
    seen_batch)
        # Two devices of a batch: one sends DHCP requests but never takes
        # its address, the other is not there at all. The rows tell which
        # was seen.
        set_device_mac 02:c0:a7:00:00:01
        start_device udhcpc busybox udhcpc -i lab1 -f -q -n -t 25 -T 1 -s /bin/true
        printf '%s,%s,present\n%s,%s,absent\n' "$device_mac" "$device_ip" "$other_mac" 10.213.7.51 >"$work/list.csv"
        start_cli batch "$work/list.csv" --timeout 8
        wait_cli 30
        expect_status 4
        grep -q "^line 1 .*$device_mac .*device seen: DHCP request, " "$work/cli.out" ||
            fail "no seen row for line 1: $(cat "$work/cli.out")"
        grep -q "^line 2 .*$other_mac .*time-out .*device not seen" "$work/cli.out" ||
            fail "no \"not seen\" row for line 2: $(cat "$work/cli.out")"
        expect_neighbour_table_clean
        ;;
    dialog | dialog_helper)
        # The dialog, offscreen, typed into and started with its own button;
        # the device restarts a couple of seconds later. The job runs in the
        # dialog's own process, as where no helper is installed beside it,
        # or in the helper, which alone holds the network rights.
        helper=""
        [[ $case_name == dialog_helper ]] && helper=$cli
        start_devsim --duration 60 --listen-after 2 "$device_mac"
        start_neighbour_monitor
        run_dialog TheSetIPButtonAssignsTheDeviceAndReportsSuccess "$helper"
        grep -q "\"event\":\"adopted\".*\"ip\":\"$device_ip\"" "$work/events" || fail "device did not adopt $device_ip"
        permanent_entry_added || fail "the job never added the neighbour entry"
        expect_no_entry_left
        expect_no_helper_left
        ;;
    dialog_helper_in_use)
        start_devsim --duration 30 --preassigned "$other_mac=$device_ip" "$device_mac"
        start_neighbour_monitor
        run_dialog AnAddressInUseIsReportedAndNothingIsChanged "$cli"
        permanent_entry_added && fail "a permanent neighbour entry was added"
        expect_no_helper_left
        ;;
    dialog_helper_cancel)
        # Nobody answers: the address is free and the device never comes.
        start_neighbour_monitor
        run_dialog CancelStopsTheJobWhileItWaitsForTheDevice "$cli"
        permanent_entry_added || fail "the helper never added the neighbour entry"
        expect_neighbour_table_clean
        expect_no_helper_left
        ;;
    dialog_helper_timeout)
        start_neighbour_monitor
        run_dialog TheAttemptTimesOutAfterItsTwentyMinutes "$cli"
        permanent_entry_added || fail "the helper never added the neighbour entry"
        expect_neighbour_table_clean
        expect_no_helper_left
        ;;
    dialog_helper_killed)
        # The helper dies with SIGKILL while it waits: the dialog reports the
        # failure, the entry is left behind, and the next run recovers it.
        start_neighbour_monitor
        run_dialog AHelperKilledMidRunEndsTheAttemptAsFailed "$cli"
        [[ $(tagged_entries) == "$device_ip" ]] || fail "no orphaned entry after SIGKILL: $(tagged_entries)"
        start_devsim --duration 30 --listen-after 1 "$device_mac"
        start_cli set "$device_mac" "$device_ip" --timeout 30
        wait_cli 40
        expect_status 0
        expect_log "Removing orphaned entry '$device_ip'"
        expect_neighbour_table_clean
        ;;
    dialog_helper_slowed)
        # The helper is stopped for 5 s (SIGSTOP, then SIGCONT) just as the
        # dialog cancels: the dialog waits for it rather than kill it, and
        # the helper removes its entry before it ends.
        start_neighbour_monitor
        run_dialog CancelWaitsForAHelperSlowedDown "$cli"
        permanent_entry_added || fail "the helper never added the neighbour entry"
        expect_neighbour_table_clean
        expect_no_helper_left
        ;;
    dialog_helper_stopped)
        # Something else stops the helper (SIGTERM): it removes its entry and
        # the dialog shows the failure at once, with the signal.
        start_neighbour_monitor
        run_dialog AHelperStoppedFromOutsideEndsTheAttemptAsFailed "$cli"
        expect_neighbour_table_clean
        expect_no_helper_left
        ;;
    network_link_flap)
        # Our link goes down and up for a second while the job waits (a
        # connection re-applied, a resume): the kernel flushes our entry.
        # The job waits out the gap, sets the entry again and reaches the
        # device, which listened throughout.
        start_devsim --duration 60 --listen-after 8 "$device_mac"
        start_neighbour_monitor
        start_cli set "$device_mac" "$device_ip" --timeout 50
        wait_for_line "$work/cli.log" "size 408" 20 || fail "no assignment ping"
        "$lab" exec host ip link set lab0 down
        sleep 1
        "$lab" exec host ip link set lab0 up
        wait_cli 60
        expect_status 0
        expect_log "No route to '$device_ip', waiting for the network"
        expect_log "Entry for '$device_ip' is gone, setting it again"
        expect_output "successfully assigned"
        expect_no_entry_left
        ;;
    network_adapter_replaced)
        # Our adapter goes away and comes back with a new index (a USB
        # adapter re-plugged); the device, still powered, listens on.
        start_devsim --duration 60 --listen-after 1000 "$device_mac"
        start_cli set "$device_mac" "$device_ip" --timeout 50
        wait_for_line "$work/cli.log" "size 408" 20 || fail "no assignment ping"
        old_index=$("$lab" exec host cat /sys/class/net/lab0/ifindex)
        "$lab" exec host ip link del lab0
        sleep 1
        "$lab" up
        [[ $("$lab" exec host cat /sys/class/net/lab0/ifindex) != "$old_index" ]] || fail "the adapter kept its index"
        start_devsim --duration 60 --listen-after 1 "$device_mac"
        wait_cli 60
        expect_status 0
        expect_log "Entry for '$device_ip' is gone, setting it again"
        expect_output "successfully assigned"
        expect_no_entry_left
        ;;
    network_address_flush)
        # The host's address is gone for 4 s (a failed DHCP renewal): the job
        # sends nothing meanwhile, says so in its JSON events, and goes on.
        start_devsim --duration 60 --listen-after 12 "$device_mac"
        start_cli set "$device_mac" "$device_ip" --timeout 50 --json
        wait_for_line "$work/cli.log" "size 408" 20 || fail "no assignment ping"
        "$lab" exec host ip addr flush dev lab0
        sleep 4
        "$lab" exec host ip addr add 10.213.7.1/24 dev lab0
        wait_cli 60
        expect_status 0
        python3 - "$work/cli.out" <<'PY' || fail "set --json: $(cat "$work/cli.out")"
import json, sys
objects = [json.loads(line) for line in open(sys.argv[1]).read().splitlines()]
events = [o.get("event") for o in objects]
assert "waiting_for_network" in events and "network_back" in events, events
gone = next(o for o in objects if o.get("event") == "waiting_for_network")
back = next(o for o in objects if o.get("event") == "network_back")
assert gone["serial"] == "02C0A7000001" and gone["address"] == "10.213.7.50", gone
assert 3 <= back["seconds"] - gone["seconds"] <= 8, (gone, back)
assert objects[-1]["outcome"] == "assigned", objects[-1]
PY
        # Nothing was sent to the device while there was no route.
        gone_line=$(grep -n "waiting for the network" "$work/cli.log" | head -n 1 | cut -d: -f1)
        back_line=$(grep -n "back after" "$work/cli.log" | head -n 1 | cut -d: -f1)
        [[ -n $gone_line && -n $back_line ]] || fail "the log does not tell the network's gap"
        sed -n "${gone_line},${back_line}p" "$work/cli.log" | grep -q "Zorvel::Ping - Ping" && fail "pinged without a route"
        expect_no_entry_left
        ;;
    no_raw_arp_only_host)
        # Echo is open to every group, but the program lacks CAP_NET_RAW: its
        # ARP probe cannot be sent. A plain kernel host that answers ARP but
        # drops every echo request holds the address: it must not lose it.
        "$lab" exec device ip addr add "$device_ip/24" dev lab1
        "$lab" exec device sysctl -qw net.ipv4.icmp_echo_ignore_all=1
        start_neighbour_monitor
        start_on_host capsh --caps="cap_net_admin+eip cap_setpcap,cap_setuid,cap_setgid+ep" --keep=1 --user=nobody \
            --addamb=cap_net_admin -- -c "exec $cli --verbose set $device_mac $device_ip --timeout 60"
        wait_cli 20
        expect_status 1
        grep -qF "CAP_NET_RAW" "$work/cli.out" "$work/cli.log" || fail "the missing right is not named"
        permanent_entry_added && fail "a permanent neighbour entry was added"
        # The same host, checked by a run that has the right: in use.
        start_cli set "$device_mac" "$device_ip" --timeout 60
        wait_cli 30
        expect_status 3
        expect_no_entry_left
        ;;
    *)
        fail "unknown case $case_name"
        ;;
esac
echo "PASS: $case_name"

# Proportional memory (PSS) of a process tree, for the window benchmarks. Sourced, not run.

# Every process below $1, itself included.
process_tree() {
    local p=$1
    echo "$p"
    for c in $(pgrep -P "$p" || true); do process_tree "$c"; done
}

# Sum of the PSS of the given processes, in KiB (a process that has just ended counts 0).
pss_kb() {
    local total=0 kb
    for p in "$@"; do
        kb=$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)
        total=$((total + ${kb:-0}))
    done
    echo "$total"
}

# The PSS of the program $1, its WebKit web processes and its network process, in KiB:
# "main web network total".
window_pss_kb() {
    local procs main web=0 net=0
    procs=$(process_tree "$1")
    main=$(pss_kb "$1")
    for p in $procs; do
        case "$(cat "/proc/$p/comm" 2>/dev/null)" in
        WebKitWebProces*) web=$((web + $(pss_kb "$p"))) ;;
        WebKitNetworkPr*) net=$((net + $(pss_kb "$p"))) ;;
        esac
    done
    # shellcheck disable=SC2086
    echo "$main $web $net $(pss_kb $procs)"
}

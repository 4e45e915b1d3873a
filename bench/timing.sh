# Shared by the benchmark scripts (sourced): the median of numbers on
# stdin, the seconds one run of a command takes, and measure NAME COMMAND...:
# the median of RUNS runs after a warm-up, the name printed to stderr in
# NAME_WIDTH columns.
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
# The clock is bash's own ($EPOCHREALTIME, microseconds): reading it starts
# no process, so the span is the command's alone (two runs of date around
# it added a fork and exec, about a millisecond, to every figure). Its
# separator follows the locale's decimal point; the digits alone are taken.
timeit() { # prints seconds of one run of "$@"
    local s e
    s=${EPOCHREALTIME/[.,]/}; "$@" >/dev/null; e=${EPOCHREALTIME/[.,]/}
    local us=$((e - s))
    printf '%d.%06d\n' $((us / 1000000)) $((us % 1000000))
}
measure() { # name, command...: the median of RUNS runs after a warm-up
    local name=$1; shift
    "$@" >/dev/null # warm up
    local t; t=$(for _ in $(seq "$RUNS"); do timeit "$@"; done | median)
    printf "%-${NAME_WIDTH:-14}s %8.3f s\n" "$name" "$t" >&2
    echo "$t"
}

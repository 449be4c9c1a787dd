# shellcheck shell=bash
# Mesa's software rasteriser starts a thread per core by default, and Wine's
# sound mixer then starves and drops samples. Prints the thread count that
# leaves it cores: LP_NUM_THREADS when set, else half the cores, 1 to 4.
rasteriser_threads() {
    local n=${LP_NUM_THREADS:-$(($(getconf _NPROCESSORS_ONLN) / 2))}
    ((n < 1)) && n=1
    [[ -z ${LP_NUM_THREADS:-} ]] && ((n > 4)) && n=4
    echo "$n"
}

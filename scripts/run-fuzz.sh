#!/usr/bin/env bash
# Builds every libFuzzer target with clang (ASan/UBSan, libraries instrumented)
# into build-fuzz and runs each on its seed corpus fuzz/corpus/<name>/.
# Argument: total fuzzing time in seconds (default 60), shared evenly between the
# targets (at least 5 s each, so the total holds while there are at most 12 of them). Found crashes are left in build-fuzz/crashes.
# A new target needs only its line in fuzz/CMakeLists.txt and, if wanted, seeds
# in fuzz/corpus/<name without the fuzz_ prefix>/; every built fuzz_* runs here.
set -euo pipefail
cd "$(dirname "$0")/.."
total=${1:-60}
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"

if ! command -v clang++ >/dev/null; then
    echo "the fuzz build needs clang and libclang-rt-14-dev (scripts/setup-deps.sh installs them)" >&2
    exit 1
fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQP_FUZZ=ON -DQP_BUILD_TESTS=OFF -DQP_BUILD_GUI=OFF "${launcher[@]}" \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
fi
cmake --build "$build_dir" --target fuzzers -j "${FUZZ_JOBS:-2}"

mapfile -t targets < <(find "$build_dir/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort)
if [ "${#targets[@]}" -eq 0 ]; then
    echo "no fuzz targets built"
    exit 1
fi
each=$(( total / ${#targets[@]} ))
[ "$each" -lt 5 ] && each=5

# A small quarantine: a screen run allocates about 50 KB in some 220 blocks, so 4 MB
# still keeps the frees of the last 80 runs poisoned (a use after free is caught
# within a run and well beyond it), while blocks come back to use while still in the
# cache (ASan's 256 MB made every allocation touch cold memory). No allocation stacks
# are recorded (recording them took a sixth of a screen run): a found crash is run again
# by hand, `build-fuzz/fuzz/fuzz_NAME CRASH_FILE`, for the report with them.
# Options given by the caller win.
export ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=4:malloc_context_size=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build_dir/crashes"
status=0
for target in "${targets[@]}"; do
    name=$(basename "$target")
    seeds="fuzz/corpus/${name#fuzz_}"
    work="$build_dir/corpus/$name"
    mkdir -p "$work" "$seeds"
    echo "== $name: ${each}s on $seeds"
    if ! "$target" "$work" "$seeds" -max_total_time="$each" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$build_dir/crashes/$name-" 2>"$build_dir/$name.log"; then
        tail -n 60 "$build_dir/$name.log"
        echo "== $name FAILED (artifacts in $build_dir/crashes)"
        status=1
    else
        grep -E '^stat::number_of_executed_units|^Done|DONE' "$build_dir/$name.log" || true
    fi
done
exit $status

#!/usr/bin/env bash
# The deep run, after the normal suite has passed in build/ (test.sh --deep):
#
#   1. the whole suite again, built with clang and AddressSanitizer, UBSan and
#      LeakSanitizer into build-asan/, stopping at the first report;
#   2. the event storm over the real window (Release build);
#   3. the fault cases of the settings save;
#   4. every libFuzzer target for a bounded time, all at once.
#
# Any finding fails the run. The figures (fuzz executions and rates, storm
# events and rate, fault cases) are printed at the end.
#
#   DEEP_FUZZ_SECONDS       time per fuzz target (default 150)
#   DEEP_STORM_EVENTS       events of the storm (default 100000)
#   DEEP_ASAN_STORM_EVENTS  events of the storm inside the sanitized suite (default 5000)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
FUZZ_SECONDS=${DEEP_FUZZ_SECONDS:-150}
STORM_EVENTS=${DEEP_STORM_EVENTS:-100000}
ASAN_STORM_EVENTS=${DEEP_ASAN_STORM_EVENTS:-5000}
ASAN_BUILD="$ROOT/build-asan"
JOBS=$(nproc)

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$WORK}"

failures=()
figures=()
fail() { echo "deep: FINDING: $*" >&2; failures+=("$*"); }
step() { echo; echo "==== deep: $* ($(date -u +%H:%M:%S))"; }
started=$SECONDS

# ------------------------------------------------------------ 1. sanitizers
step "sanitizer build (clang-14, ASan + UBSan + LSan) in build-asan/"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [[ ! -f "$ASAN_BUILD/CMakeCache.txt" ]]; then
  # -O1 with line tables only: quicker to build than -O2 -g, and still
  # every report names its source lines.
  cmake -S "$ROOT" -B "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" \
    -DVIEWER_SANITIZE=ON -DVIEWER_FUZZ=ON >/dev/null
fi
# Warnings fail the deep run as they fail the suite, also in a build
# directory configured before the option existed.
cmake -S "$ROOT" -B "$ASAN_BUILD" -DVIEWER_WERROR=ON >/dev/null
cmake --build "$ASAN_BUILD" -j"$JOBS"

symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[[ -x $symbolizer ]] && export ASAN_SYMBOLIZER_PATH=$symbolizer
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$ROOT/tests/sanitizers/lsan.supp:print_suppressions=0

step "the whole suite under the sanitizers"
t0=$SECONDS
if VIEWER_STORM_EVENTS=$ASAN_STORM_EVENTS \
   ctest --test-dir "$ASAN_BUILD" --output-on-failure -j"$JOBS" >"$WORK/asan.log" 2>&1; then
  tail -n 3 "$WORK/asan.log"
else
  cat "$WORK/asan.log"
  fail "the sanitized suite failed (see above)"
fi
figures+=("sanitized suite: $(grep -Eo '[0-9]+ tests? failed out of [0-9]+' "$WORK/asan.log" | tail -n1), $((SECONDS - t0)) s")

# ------------------------------------------------------------ 2. event storm
# A gtest filter that matches nothing passes silently, so the run counts as a
# storm only when gtest reports a passed test.
step "event storm: $STORM_EVENTS events"
t0=$SECONDS
storm_ok=0
if VIEWER_STORM_EVENTS=$STORM_EVENTS "$ROOT/build/ui_tests" --gtest_filter='Storm.*' \
     >"$WORK/storm.log" 2>&1; then
  storm_ok=1
fi
storm_secs=$((SECONDS - t0))
tail -n 20 "$WORK/storm.log"
if ! grep -Eq '^\[==========\] [1-9][0-9]* tests? from .* ran\.' "$WORK/storm.log"; then
  fail "the event storm did not run (no Storm test in build/ui_tests)"
elif ((!storm_ok)) || ! grep -Eq '^\[  PASSED  \] [1-9][0-9]* tests?\.' "$WORK/storm.log"; then
  fail "the event storm broke an invariant (seed and events above)"
else
  figures+=("storm: $STORM_EVENTS events in ${storm_secs} s, $((STORM_EVENTS / (storm_secs > 0 ? storm_secs : 1))) events/s")
fi

# ------------------------------------------------------------ 3. faults
step "settings save under faults"
faults="$ROOT/tests/fault/run_faults.sh"
if [[ ! -f $faults ]]; then
  fail "tests/fault/run_faults.sh is missing"
else
  t0=$SECONDS
  if bash "$faults" "$ROOT/build/viewer" >"$WORK/faults.log" 2>&1; then
    tail -n 5 "$WORK/faults.log"
    figures+=("faults: $(grep -Eo 'fault cases run: [0-9]+' "$WORK/faults.log" | grep -Eo '[0-9]+$' || echo '?') cases in $((SECONDS - t0)) s")
  else
    cat "$WORK/faults.log"
    fail "a fault case lost or corrupted the settings file (see above)"
  fi
fi

# ------------------------------------------------------------ 4. fuzzers
# Each target starts from its seed corpus (read only) and a scratch corpus of
# its own; an input that breaks it is kept in build-asan/fuzz/artifacts/.
fuzz_one() {
  local name=$1 bin="$ASAN_BUILD/fuzz/fuzz_$1"
  local corpus="$WORK/corpus-$name" artifacts="$ASAN_BUILD/fuzz/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  # The reader's own fixtures seed the file targets.
  local extra=()
  [[ ($name == reader || $name == tokenizer) && -d $ROOT/tests/fixtures/dxf ]] && extra=("$ROOT/tests/fixtures/dxf")
  # The DWG samples within -max_len (the smaller R2018 ones) seed the container.
  [[ $name == dwg_container || $name == dwg_reader ]] && extra=("$ROOT/tests/fixtures/dwg")
  # A small quarantine: inputs allocate and free large buffers, and the
  # default 256 MB quarantine costs most of the time in recycling.
  ASAN_OPTIONS=$ASAN_OPTIONS:quarantine_size_mb=16 \
  "$bin" -max_total_time="$FUZZ_SECONDS" -timeout=25 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" "$ROOT/tests/fuzz/corpus/$name" "${extra[@]}" >"$WORK/fuzz-$name.log" 2>&1
}

targets=(settings tokenizer)
if [[ -f $ROOT/src/dxf/DxfReader.h ]]; then targets+=(reader); fi
targets+=(dwg_container)
if [[ -f $ROOT/tests/fuzz/fuzz_dwg2007.cpp ]]; then targets+=(dwg2007); fi
if [[ -f $ROOT/tests/fuzz/fuzz_dwg_reader.cpp ]]; then targets+=(dwg_reader); fi
step "fuzzing ${targets[*]}, ${FUZZ_SECONDS} s each"
pids=()
for t in "${targets[@]}"; do
  if [[ ! -x $ASAN_BUILD/fuzz/fuzz_$t ]]; then
    fail "fuzz target fuzz_$t was not built"
    continue
  fi
  fuzz_one "$t" &
  pids+=("$t:$!")
done
for entry in "${pids[@]}"; do
  t=${entry%%:*}
  if wait "${entry#*:}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$WORK/fuzz-$t.log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$WORK/fuzz-$t.log")
    echo "fuzz_$t: $runs executions, $rate per second, no finding"
    figures+=("fuzz_$t: $runs executions, $rate/s")
  else
    grep -v -E '^#[0-9]+' "$WORK/fuzz-$t.log" | tail -n 60
    fail "fuzz_$t found an input that breaks it: replay it with" \
         "build-asan/fuzz/fuzz_$t FILE, and once fixed keep it in tests/fuzz/regress/$t/" \
         "($(ls "$ASAN_BUILD/fuzz/artifacts/$t" | tr '\n' ' '))"
  fi
done

# ------------------------------------------------------------ summary
step "summary, $((SECONDS - started)) s after the normal suite"
for f in "${figures[@]}"; do echo "  $f"; done
for f in "${failures[@]}"; do echo "  FINDING: $f"; done
# Closing line in the form test runners print: checks passed, findings.
checks=$((4 + ${#targets[@]} - 1))
echo "deep: $((checks > ${#failures[@]} ? checks - ${#failures[@]} : 0)) passed, ${#failures[@]} failed"
((${#failures[@]} == 0))

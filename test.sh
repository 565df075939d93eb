#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then builds the sanitizer
# build (clang, AddressSanitizer + UndefinedBehaviorSanitizer) in build-san, runs each fuzz
# target on its seed corpus and the tests of the layers that read outside input under it.
#
# REDUDUZ_FUZZ_SECONDS (20) is how long each fuzz target runs.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
. scripts/as-invoking-user.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
QT_QPA_PLATFORM=offscreen REDUDUZ_AUDIO=null ctest --test-dir build --output-on-failure -j "$(nproc)"

san=build-san
sanitized_tests=(base settings catalogue audio loudness phone)
cmake -S . -B "$san" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DREDUDUZ_SANITIZE=ON >/dev/null
cmake --build "$san" --target fuzz_targets "${sanitized_tests[@]/%/_tests}"

# Any report stops the program that makes it, and fails the run.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Both parts run whatever the other finds; either fails the whole run.
status=0
fuzz/run.sh "$san" "${REDUDUZ_FUZZ_SECONDS:-20}" || status=1
# Tests left out under the sanitizers, each for its reason:
excluded=(
  # leaves a decode thread in a read that never returns, as the player must (nothing waits for
  # storage that stopped answering); its voice is still held when the test program ends, which
  # LeakSanitizer takes for a leak
  'SlowStorage\.ClosingDoesNotWaitForStorageThatStoppedAnswering'
  # the same for a song whose read stops answering: its decode thread is left behind in the
  # read, with its voice
  'SlowStorage\.ReadThatDoesNotAnswerFailsTheSongAndLeavesItsThreadBehind'
  'SlowStorage\.CloseEndsByItsDeadlineWhateverTheStorageDoes'
  # counts gaps in sound played in real time: under the sanitizers the decoder runs several
  # times slower, so a gap there says how fast the checked build is, not that memory is misused
  # (the plain run above keeps the count)
  'SlowShare/PlayingFirst\.NoGapsWhileTheLengthIsRead/.*'
  # drives the whole program in a browser: the program is built and the test run in the plain
  # run above (here only the layers' tests are built)
  'PhonePage\..*'
)
exclude_pattern=$(IFS='|'; echo "^(${excluded[*]})\$")
for layer in "${sanitized_tests[@]}"; do
  QT_QPA_PLATFORM=offscreen REDUDUZ_AUDIO=null ctest --test-dir "$san/tests/$layer" --output-on-failure \
    -j "$(nproc)" -E "$exclude_pattern" || status=1
done
exit $status

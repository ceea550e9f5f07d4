#!/usr/bin/env bash
# Runs every libFuzzer target of build/fuzz for MINUTES minutes, all at once on at most 8 cores, each
# from its seeds (fuzz/corpus/<target>/) into a working corpus under build/fuzz/fuzz-run/<target>/,
# then prints one table: target, runs, exec/s, corpus size, findings. Findings are the crash-, leak-,
# timeout- and oom- files libFuzzer leaves; they are listed after the table and make the exit status 1.
#   usage: fuzz/run.sh [MINUTES] [TARGET...]
set -u
cd "$(dirname "$0")/.."
minutes=${1:-10}
shift || true
bin=build/fuzz/fuzz
out=build/fuzz/fuzz-run
cores=$(nproc)
((cores > 8)) && cores=8
if [ $# -gt 0 ]; then targets=("$@"); else
  mapfile -t targets < <(find "$bin" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x -printf '%f\n' | sort)
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $bin: run 'make fuzz' first" >&2; exit 2; }
# Undefined behaviour (an overflow, a bad shift) ends the run as a finding, as a crash does; otherwise
# UBSan only prints it and the run goes on as if nothing happened.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
pin=()
command -v taskset >/dev/null && pin=(taskset -c "0-$((cores - 1))")
seconds=$((minutes * 60))
echo "fuzzing ${#targets[@]} targets for $minutes min on $cores cores"
pids=()
for t in "${targets[@]}"; do
  dir=$out/$t
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/findings"
  [ -d "fuzz/corpus/$t" ] && cp fuzz/corpus/"$t"/* "$dir/corpus/" 2>/dev/null
  rm -f "$dir/corpus/"*.py
  "${pin[@]}" "$bin/$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/findings/" "$dir/corpus" >"$dir/log.txt" 2>&1 &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

status=0
printf '%-22s %14s %9s %8s %9s\n' target runs exec/s corpus findings
all_findings=()
for t in "${targets[@]}"; do
  dir=$out/$t
  log=$dir/log.txt
  runs=$(grep -o 'stat::number_executed_units: [0-9]*' "$log" | awk '{print $2}' | tail -1)
  rate=$(grep -o 'stat::average_exec_per_sec: [0-9]*' "$log" | awk '{print $2}' | tail -1)
  if [ -z "$runs" ]; then # stopped by a finding: the last status line
    line=$(grep -E '^#[0-9]+' "$log" | tail -1)
    runs=$(sed -E 's/^#([0-9]+).*/\1/' <<<"$line")
    rate=$(grep -o 'exec/s: [0-9]*' <<<"$line" | awk '{print $2}')
  fi
  files=$(ls "$dir/corpus" | wc -l)
  mapfile -t found < <(find "$dir/findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
  printf '%-22s %14s %9s %8s %9s\n' "$t" "${runs:-?}" "${rate:-?}" "$files" "${#found[@]}"
  ((${#found[@]} > 0)) && status=1 && all_findings+=("${found[@]}")
  [ -n "$rate" ] && ((rate < 1000)) && echo "  $t: below 1000 exec/s"
done
if ((${#all_findings[@]} > 0)); then
  echo "findings (the log of each is build/fuzz/fuzz-run/<target>/log.txt):"
  printf '  %s\n' "${all_findings[@]}"
fi
exit $status

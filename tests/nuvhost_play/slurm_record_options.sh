#!/usr/bin/env bash
# scripts/slurm-record without a cluster: a stand-in sbatch runs the array's tasks one after the
# other, as Slurm would number them. Two models in two tasks are each recorded once into -o's
# folder, slurm-record's own --jobs reaching every task; RECORD-OPTIONS that would change
# where the tasks write or which models each takes are refused before anything is submitted,
# in every spelling, while a value that merely looks like one is not.
#   slurm_record_options.sh NUVHOST SLURM_RECORD WORK
set -uo pipefail
nuvhost=$1
slurm_record=$2
work=$3

fail() {
  echo "FAILED: $*"
  exit 1
}

rm -rf -- "$work"
mkdir -p "$work"/bin "$work"/models "$work"/settings || fail "cannot make $work"
cd "$work" || fail "cannot enter $work"
cat >bin/sbatch <<'SBATCH'
#!/usr/bin/env bash
# sbatch --parsable --wait ... --array=0-LAST [--output=...] SCRIPT ARGS...: every task in turn,
# the highest status for the array's.
printf '%s\n' "$@" >>"$STANDIN_WORK/sbatch-calls"
last=0
while [[ $1 == --* ]]; do
  case $1 in --array=0-*) last=${1#--array=0-} ;; esac
  shift
done
script=$1
shift
status=0
for ((task = 0; task <= last; task++)); do
  SLURM_ARRAY_TASK_ID=$task SLURM_ARRAY_TASK_COUNT=$((last + 1)) sh "$script" "$@" \
    >"$STANDIN_WORK/task-$task.out" 2>&1
  code=$?
  ((code > status)) && status=$code
done
echo 4242
exit "$status"
SBATCH
chmod +x bin/sbatch
export PATH=$work/bin:$PATH STANDIN_WORK=$work NUVHOST=$nuvhost

printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' >models/a.obj
printf 'v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 3\n' >models/b.obj
run=(models/a.obj models/b.obj -o out --tasks 2)
look=(--size 16x12 --duration 1 --settings-dir "$work"/settings)

# A value that looks like an option is a value: a settings folder named "-o" here.
"$slurm_record" "${run[@]}" --jobs 1 -- "${look[@]}" --settings-dir -o >submit.txt 2>&1
status=$?
((status == 0)) || fail "slurm-record ended with status $status: $(cat submit.txt task-*.out)"
[[ $(ls out | tr '\n' ' ') == "a.gif b.gif " ]] || fail "out/ holds: $(ls out)"
for task in 0 1; do
  grep -q "^1 model recorded into out/ in .* (shard $task/2)" task-$task.out ||
    fail "task $task: $(cat task-$task.out)"
done
grep -qx -- --jobs sbatch-calls || fail "--jobs did not reach the tasks: $(cat sbatch-calls)"
[[ $(tail -n 2 sbatch-calls | tr '\n' ' ') == "--settings-dir -o " ]] ||
  fail "the settings folder '-o' did not reach the tasks: $(cat sbatch-calls)"

# Each refused before sbatch runs: status 2, one line naming the option as given.
rm -rf out sbatch-calls
for option in "--shard 0/2" "--shard=0/2" "--shard-count 2" "--shard-count=2" "-o elsewhere/" \
  "-oelsewhere/" "--output elsewhere/" "--output=elsewhere/" "--jobs 2" "--jobs=2"; do
  read -ra words <<<"$option"
  "$slurm_record" "${run[@]}" -- "${look[@]}" "${words[@]}" >said.txt 2>&1
  status=$?
  ((status == 2)) || fail "-- $option: status $status, not 2: $(cat said.txt)"
  [[ $(wc -l <said.txt) -eq 1 && $(cat said.txt) == "slurm-record: ${words[0]} after --: "* ]] ||
    fail "-- $option: said '$(cat said.txt)'"
  [[ ! -e sbatch-calls && ! -e out && ! -e elsewhere ]] || fail "-- $option: submitted all the same"
done
for twice in "-o again" "--tasks 1" "--jobs 1 --jobs 2"; do
  read -ra words <<<"$twice"
  "$slurm_record" "${run[@]}" "${words[@]}" -- "${look[@]}" >said.txt 2>&1
  status=$?
  ((status == 2)) || fail "$twice: status $status, not 2: $(cat said.txt)"
  grep -q "given twice" said.txt || fail "$twice: said '$(cat said.txt)'"
done
[[ ! -e sbatch-calls ]] || fail "an option given twice was submitted all the same"
echo "two models in two tasks, and each option slurm-record sets refused after --"

#!/usr/bin/env bash
# scripts/slurm-record on a one-node Slurm cluster of the test's own: munged with its own key
# and socket, slurmctld and slurmd with a generated slurm.conf on free ports, every state, log
# and spool file in a temporary folder of its own, each daemon ended by its pid. Six models as
# a three-task array give six recordings named as in the whole list, a shard among the record
# options is refused, and a stopped submission cancels its array. Skipped (77) where the
# daemons cannot start.
#   record_slurm.sh NUVHOST SLURM_RECORD
set -uo pipefail
nuvhost=$1
slurm_record=$2

skip() {
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  echo "FAILED: $*"
  for log in "$work"/munge/munged.log "$work"/slurm/*.log "$work"/logs/*; do
    [[ -f $log ]] && { echo "--- $log"; tail -n 20 "$log"; }
  done
  exit 1
}

(($(id -u) == 0)) || skip "the Slurm daemons run as root here, and this is uid $(id -u)"
for program in munged munge slurmctld slurmd sbatch sinfo squeue scancel; do
  command -v "$program" >/dev/null || skip "$program not found (apt-get install slurm-wlm munge)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/nuv-slurm.XXXXXX") || skip "no temporary folder"
mkdir -p "$work"/munge "$work"/key "$work"/slurm/state "$work"/slurm/spool "$work"/models/a \
  "$work"/models/b "$work"/settings
chmod 700 "$work"/key
chmod 755 "$work" "$work"/munge

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf -- "$work"
}
trap cleanup EXIT

# A free TCP port on this machine, none of those taken before.
taken=" "
free_port() {
  local port
  for _ in $(seq 200); do
    port=$((20000 + RANDOM % 40000))
    [[ $taken == *" $port "* ]] && continue
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null &&
      [[ -z $(ss -Htan "sport = :$port" 2>/dev/null) ]]; then
      taken+="$port "
      echo "$port"
      return
    fi
  done
  skip "no free port found"
}

head -c 1024 /dev/urandom >"$work"/key/munge.key
chmod 400 "$work"/key/munge.key
socket=$work/munge/munge.socket
munged --foreground --force --socket="$socket" --key-file="$work"/key/munge.key \
  --log-file="$work"/munge/munged.log --pid-file="$work"/munge/munged.pid \
  --seed-file="$work"/munge/munged.seed >"$work"/munge/out.txt 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [[ -S $socket ]] && break
  sleep 0.05
done
munge --socket="$socket" --no-input >/dev/null 2>&1 || {
  cat "$work"/munge/out.txt
  skip "munged did not start"
}

host=$(hostname -s)
export SLURM_CONF=$work/slurm/slurm.conf
cat >"$SLURM_CONF" <<CONF
ClusterName=nuvtest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$work/slurm/state
SlurmdSpoolDir=$work/slurm/spool
SlurmctldPidFile=$work/slurm/slurmctld.pid
SlurmdPidFile=$work/slurm/slurmd.pid
SlurmctldLogFile=$work/slurm/slurmctld.log
SlurmdLogFile=$work/slurm/slurmd.log
MailProg=/bin/true
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=nuvtest Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -D -i >"$work"/slurm/slurmctld.out 2>&1 &
pids+=($!)
slurmd -D -N "$host" >"$work"/slurm/slurmd.out 2>&1 &
pids+=($!)
idle=""
for _ in $(seq 100); do
  idle=$(sinfo -h -o %t 2>/dev/null)
  [[ $idle == idle ]] && break
  sleep 0.1
done
if [[ $idle != idle ]]; then
  tail -n 5 "$work"/slurm/*.out
  skip "the one-node cluster did not come up (node state '${idle}')"
fi

# Six models, two of them with the same stem: the names are those of the whole list, whichever
# task records each.
obj='v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n'
stl='solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid t\n'
printf %b "$obj" >"$work/models/a/x.obj"
printf %b "$stl" >"$work/models/b/x.stl"
printf %b "$obj" >"$work/models/one.obj"
printf %b "$stl" >"$work/models/two.stl"
printf %b "$obj" >"$work/models/it's here.obj"
printf %b "$stl" >"$work/models/\$(touch pwned).stl"
cd "$work" || fail "cannot enter $work"
started=$SECONDS
NUVHOST=$nuvhost "$slurm_record" models/a/x.obj models/one.obj models/b/x.stl models/two.stl \
  "models/it's here.obj" 'models/$(touch pwned).stl' -o out --tasks 3 --jobs 2 --logs logs \
  -- --size 32x24 --duration 1 --settings-dir "$work"/settings >submit.txt 2>&1
status=$?
cat submit.txt
((status == 0)) || fail "slurm-record ended with status $status"

expected=$(printf '%s\n' '$(touch pwned).gif' "it's here.gif" one.gif two.gif x-2.gif x.gif | sort)
got=$(ls out | sort)
[[ $got == "$expected" ]] || fail "out/ holds '${got//$'\n'/, }', not '${expected//$'\n'/, }'"
for gif in out/*.gif; do
  [[ $(head -c 6 "$gif") == GIF89a ]] || fail "$gif is not a GIF"
done
[[ ! -e pwned ]] || fail "a model's name was run as shell text"
tasks=$(ls logs | wc -l)
((tasks == 3)) || fail "$tasks task logs, not 3"
for log in logs/*; do
  grep -q "^2 models recorded into out/" "$log" || fail "$log: not two models recorded"
done
echo "six models recorded by a three-task array in $((SECONDS - started)) s"

# A shard of the user's would make every task the same one: refused before anything is queued.
NUVHOST=$nuvhost "$slurm_record" models/a/x.obj models/one.obj -o again --tasks 2 \
  -- --shard 0/2 --size 32x24 >again.txt 2>&1
status=$?
((status == 2)) || fail "-- --shard 0/2 ended with status $status: $(cat again.txt)"
[[ -z $(squeue -h -o %i) && ! -e again ]] || fail "-- --shard 0/2 was submitted all the same"

# Stopped while it waits, slurm-record cancels its array: no task is left running.
NUVHOST=$nuvhost "$slurm_record" models/a/x.obj models/one.obj -o long --tasks 2 --logs logs \
  -- --size 1280x960 --duration 60 --settings-dir "$work"/settings >long.txt 2>&1 &
submitter=$!
pids+=("$submitter")
for _ in $(seq 200); do
  [[ $(squeue -h -t R -o %i 2>/dev/null) ]] && break
  sleep 0.05
done
[[ $(squeue -h -t R -o %i) ]] || fail "the long array did not start: $(cat long.txt)"
kill -TERM "$submitter"
wait "$submitter"
status=$?
((status == 143)) || fail "slurm-record stopped by SIGTERM ended with status $status"
for _ in $(seq 100); do
  [[ -z $(squeue -h -o %i 2>/dev/null) ]] && break
  sleep 0.1
done
[[ -z $(squeue -h -o '%i %t') ]] || fail "tasks left after the stop: $(squeue -h -o '%i %t')"
leftover=$(find long -name '*.part' 2>/dev/null)
[[ -z $leftover ]] || fail "temporary files left by the cancelled tasks: $leftover"
echo "a stopped slurm-record cancelled its array"

#!/usr/bin/env bash
# scripts/campaign --slurm against a single-node Slurm that this test starts on loopback and
# stops afterwards: munged with a key of its own, slurmctld and slurmd with a slurm.conf of
# their own (state, spool, logs, pids and ports in a scratch folder). Every daemon is stopped by
# its pid when the test ends, passed or not.
#
#   slurm_test.sh BUILD_DIR
#
# Status 0 passed, 1 failed, 77 skipped (no Slurm or munge here, or not root).
set -euo pipefail

build=$(cd "$1" && pwd -P)
root=$(cd "$(dirname "$0")/../.." && pwd -P)
campaign=$root/scripts/campaign
fake=$root/tests/campaign/fake_trainer

fail() {
  echo "FAIL (slurm): $*" >&2
  for log in "$scratch"/log/*.log; do
    [ -f "$log" ] && { echo "--- $log" >&2; tail -n 15 "$log" >&2; }
  done
  exit 1
}
skip() {
  echo "SKIPPED (slurm): $*"
  exit 77
}

for program in munged mungekey slurmctld slurmd sbatch squeue scancel setpriv parallel; do
  command -v "$program" >/dev/null || skip "$program is missing (scripts/setup installs Slurm, munge and parallel)"
done
[ "$(id -u)" -eq 0 ] || skip "needs root, to start munged as its own user and slurmd"
id munge >/dev/null 2>&1 || skip "no munge user"

scratch=$(mktemp -d /tmp/brela-slurm-test.XXXXXX)
pids=()
stop_daemons() {
  local pid i
  # jobs first, so that no job step outlives the daemons
  if [ -n "${SLURM_CONF:-}" ] && [ "${#pids[@]}" -ge 3 ]; then
    scancel --full --quiet --user=root 2>/dev/null || true
    for i in $(seq 1 100); do
      [ -z "$(squeue -h 2>/dev/null)" ] && break
      sleep 0.1
    done
  fi
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    for i in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  # a job step that did not end with its job: known by the configuration it inherited
  for pid in $(pgrep -x slurmstepd || true); do
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "SLURM_CONF=$scratch/slurm.conf"; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$scratch"
}
trap stop_daemons EXIT
trap 'exit 1' INT TERM

chmod 0755 "$scratch"
mkdir -p "$scratch/munge" "$scratch/log" "$scratch/state" "$scratch/spool" "$scratch/run"
chown munge:munge "$scratch/munge"
chmod 0700 "$scratch/munge"
mungekey --create --keyfile="$scratch/munge/munge.key" 2>/dev/null ||
  dd if=/dev/urandom of="$scratch/munge/munge.key" bs=1024 count=1 status=none
chown munge:munge "$scratch/munge/munge.key"
chmod 0400 "$scratch/munge/munge.key"
socket=$scratch/munge/munge.socket

setpriv --reuid=munge --regid=munge --init-groups munged --foreground --force --socket="$socket" \
  --key-file="$scratch/munge/munge.key" --pid-file="$scratch/munge/munged.pid" \
  --seed-file="$scratch/munge/munged.seed" --log-file="$scratch/munge/munged.log" \
  >"$scratch/log/munged.out" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  [ -S "$socket" ] && break
  sleep 0.1
done
[ -S "$socket" ] || fail "munged did not start: $(cat "$scratch/log/munged.out" "$scratch/munge/munged.log" 2>/dev/null)"

# Two ports that nothing holds, for slurmctld and slurmd.
free_port() {
  local p hex
  for ((p = $1; p < $1 + 200; p++)); do
    hex=$(printf ':%04X' "$p")
    awk -v h="$hex" 'FNR > 1 && substr($2, length($2) - 4) == h { f = 1 } END { exit !f }' \
      /proc/net/tcp /proc/net/tcp6 /proc/net/udp /proc/net/udp6 || { echo "$p"; return; }
  done
  return 1
}
ctld_port=$(free_port $((26800 + ($$ % 100) * 2)))
slurmd_port=$(free_port $((ctld_port + 1)))

node=$(hostname -s)
cpus=$(nproc)
conf=$scratch/slurm.conf
cat >"$conf" <<EOF
ClusterName=brelatest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/run/slurmctld.pid
SlurmdPidFile=$scratch/run/slurmd.pid
SlurmctldLogFile=$scratch/log/slurmctld.log
SlurmdLogFile=$scratch/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
ReturnToService=2
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
SlurmctldTimeout=30
SlurmdTimeout=30
MinJobAge=60
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$conf

slurmctld -D -i -f "$conf" >"$scratch/log/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$conf" -N "$node" >"$scratch/log/slurmd.out" 2>&1 &
pids+=($!)

ready=0
for _ in $(seq 1 300); do
  if sinfo -h -N -o '%t' 2>/dev/null | grep -q -E '^(idle|mix|alloc)'; then
    ready=1
    break
  fi
  sleep 0.1
done
[ "$ready" -eq 1 ] || fail "the node did not come up: $(sinfo -N 2>&1 | tail -n 2)"

# Four runs, two at a time; run 2's trainer fails every time: the array ends with a failed task,
# the merge still runs after it (afterany) and says which run failed and why.
work=$build/campaign_tests/slurm
rm -rf "$work"
mkdir -p "$work"
cp "$root/drills/intercept.toml" "$work/drill.toml" # the stand-in fields the players it lists
out=$work/out
touch "$work/flag"
status=0
"$campaign" --build "$build" --slurm --drill "$work/drill.toml" --runs 4 --jobs 2 --episodes 3 \
  --seed 60 --retries 1 --run-timeout 60 --out "$out" \
  --trainer "$fake --seed {seed} --episodes {episodes} --episode-log {episode_log} --port {trainer_port} --fail-seed 62 --fail-while $work/flag" \
  >"$work/out.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "submission failed ($status): $(cat "$work/out.txt")"
read -r array_id merge_id <"$out/slurm/jobs"
[ -n "$merge_id" ] || fail "no job ids: $(cat "$work/out.txt")"
scontrol show job "$merge_id" | grep -q "Dependency=afterany:$array_id" ||
  fail "the merge job does not wait for the array: $(scontrol show job "$merge_id" | grep -i depend)"

for _ in $(seq 1 1200); do
  [ -n "$(squeue -h -j "$array_id,$merge_id" 2>/dev/null)" ] || break
  sleep 0.1
done
[ -z "$(squeue -h -j "$array_id,$merge_id" 2>/dev/null)" ] || fail "the jobs did not end within 120 s"
[ -f "$out/summary.txt" ] || fail "the merge job wrote no summary: $(cat "$out/slurm/merge.out" 2>/dev/null)"

rows=$(tail -n +2 "$out/episodes.csv" | grep -c .)
[ "$rows" -eq 9 ] || fail "merged rows: $rows, not 9"
[ "$(tail -n +2 "$out/episodes.csv" | cut -d, -f1,2 | uniq | tr '\n' ' ')" = "0,60 1,61 3,63 " ] ||
  fail "runs in the merged log: $(tail -n +2 "$out/episodes.csv" | cut -d, -f1,2 | uniq | tr '\n' ' ')"
grep -q '^  run 2 (seed 62, run-0002): failed after 2 attempts: the trainer ended with status 1$' \
  "$out/summary.txt" || fail "summary: $(sed -n '/^failed runs/,$p' "$out/summary.txt")"
for i in 0 1 3; do
  [ "$(cat "$out/run-000$i/status")" = "ok 1" ] || fail "run $i status: $(cat "$out/run-000$i/status")"
done

# --resume submits only the failed run; the merge by hand then finds every run done.
rm "$work/flag"
status=0
"$campaign" --resume "$out" >"$work/out.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "resubmission failed ($status): $(cat "$work/out.txt")"
grep -q 'submitted 1 runs' "$work/out.txt" || fail "resubmitted: $(cat "$work/out.txt")"
read -r array_id merge_id <"$out/slurm/jobs"
for _ in $(seq 1 1200); do
  [ -n "$(squeue -h -j "$array_id,$merge_id" 2>/dev/null)" ] || break
  sleep 0.1
done
status=0
"$campaign" --merge "$out" >/dev/null 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "--merge by hand: status $status"
[ "$(tail -n +2 "$out/episodes.csv" | grep -c .)" -eq 12 ] || fail "merged rows after --resume"

rm -rf "$work"
echo "PASSED (slurm)"

#!/usr/bin/env bash
# End-to-end tests of scripts/campaign: one case per call, run by CTest.
#
#   campaign_test.sh CASE BUILD_DIR
#
# BUILD_DIR holds sample_trainer and the tools. Most cases use tests/campaign/fake_trainer, a
# trainer whose episode log depends only on its seed, against the stand-in simulator, so that
# they exercise the campaign's own work (runs, ports, retries, time limits, interrupts, the
# merge) in seconds. Status 0 passed, 1 failed, 77 skipped.
set -euo pipefail

case_name=$1
build=$(cd "$2" && pwd -P)
root=$(cd "$(dirname "$0")/../.." && pwd -P)
campaign=$root/scripts/campaign
fake=$root/tests/campaign/fake_trainer
work=$build/campaign_tests/$case_name
rm -rf "$work"
mkdir -p "$work"

fail() {
  echo "FAIL ($case_name): $*" >&2
  exit 1
}
skip() {
  echo "SKIPPED ($case_name): $*"
  exit 77
}

command -v parallel >/dev/null || skip "GNU parallel is missing (scripts/setup installs it)"

# The fake trainer takes only the drill's name, but the stand-in fields the players it lists.
drill=$work/drill.toml
cp "$root/drills/intercept.toml" "$drill"
fake_trainer="$fake --seed {seed} --episodes {episodes} --episode-log {episode_log} --port {trainer_port} --drill {drill}"

# Runs the campaign; its status in $status, its output in $work/out.txt and $work/err.txt.
run_campaign() {
  status=0
  "$campaign" --build "$build" "$@" >"$work/out.txt" 2>"$work/err.txt" || status=$?
}

# Runs a command of the campaign (compare, plan) with the build's programs.
run_command() {
  status=0
  "$campaign" "$@" --build "$build" >"$work/out.txt" 2>"$work/err.txt" || status=$?
}

# refused LINE ARGS...: the campaign with ARGS ends with status 2 and LINE alone on standard
# error; refused_command the same for a command.
refused() {
  local line=$1
  shift
  run_campaign "$@"
  [ "$status" -eq 2 ] && [ "$(cat "$work/err.txt")" = "$line" ] ||
    fail "$*: status $status, $(cat "$work/err.txt")"
}
refused_command() {
  local line=$1
  shift
  run_command "$@"
  [ "$status" -eq 2 ] && [ "$(cat "$work/err.txt")" = "$line" ] ||
    fail "$*: status $status, $(cat "$work/err.txt")"
}

expect_status() {
  [ "$status" -eq "$1" ] || {
    cat "$work/err.txt" >&2
    fail "campaign status $status, expected $1"
  }
}

rows() { tail -n +2 "$1" | grep -c . || true; }

field() { # field FILE WORD: the words after WORD at the start of the file's first line
  sed -n "1s/^$2 //p" "$1"
}

# Live processes (zombies are dead) of the campaign: in the runs' process groups, or naming
# the campaign's folder on their command line; with a second argument, in that listing of ps
# taken earlier.
leftovers() {
  local out=$1 listing=${2:-} groups="" f
  for f in "$out"/run-*/pgid "$out"/run-*/pgid.ended; do
    [ -f "$f" ] && groups+=" $(cat "$f")"
  done
  if [ -n "$listing" ]; then cat "$listing"; else ps -e -o pid=,pgid=,stat=,args=; fi |
    awk -v groups="$groups" -v dir="$out" -v me=$$ '
    BEGIN { n = split(groups, g, " "); for (i = 1; i <= n; i++) watched[g[i]] = 1 }
    $3 !~ /^Z/ && $1 != me && (($2 in watched) || index($0, dir) > 0) && $0 !~ /awk -v groups/
  '
}

expect_no_leftovers() {
  local left
  left=$(leftovers "$1" "${2:-}")
  [ -z "$left" ] || fail "processes of the campaign are left: $left"
}

case "$case_name" in
  local)
    # Four seeded runs two at a time; the merged log puts every run's rows in run order behind
    # run and seed; an identical second call gives the same merged log. The drill and the
    # campaign's folder are in a folder whose name a shell would split ('&', a space): filled in
    # the templates, their paths stay one word.
    odd="$work/a & b"
    mkdir -p "$odd"
    cp "$drill" "$odd/drill.toml"
    drill=$odd/drill.toml
    out=$odd/out
    run_campaign --drill "$drill" --runs 4 --jobs 2 --episodes 5 --seed 7 --out "$out" \
      --trainer "$fake_trainer"
    expect_status 0
    [ "$(rows "$out/episodes.csv")" -eq 20 ] || fail "merged log has $(rows "$out/episodes.csv") rows, not 20"
    [ "$(head -n 1 "$out/episodes.csv")" = "run,seed,drill,episode,setup_cycle,launch_cycle,end_cycle,cycles,outcome,side,unum,launch_speed,launch_deviation" ] ||
      fail "merged header: $(head -n 1 "$out/episodes.csv")"
    [ "$(tail -n +2 "$out/episodes.csv" | cut -d, -f1,2 | uniq | tr '\n' ' ')" = "0,7 1,8 2,9 3,10 " ] ||
      fail "runs and seeds not in order: $(tail -n +2 "$out/episodes.csv" | cut -d, -f1,2 | uniq | tr '\n' ' ')"
    for i in 0 1 2 3; do
      diff <(tail -n +2 "$out/run-000$i/episodes.csv" | sed "s/^/$i,$((7 + i)),/") \
        <(grep "^$i,$((7 + i))," "$out/episodes.csv") >/dev/null ||
        fail "run $i's rows differ in the merged log"
      [ "$(cat "$out/run-000$i/status")" = "ok 1" ] || fail "run $i status: $(cat "$out/run-000$i/status")"
    done
    grep -q '^runs: 4 done, 0 failed or not run$' "$out/summary.txt" || fail "summary: $(head -3 "$out/summary.txt")"
    grep -q '^  reached  *15  *75.0 %   53.1 to 88.8 %$' "$out/summary.txt" ||
      fail "pooled reached share: $(grep reached "$out/summary.txt")"
    expect_no_leftovers "$out"

    cp "$out/episodes.csv" "$work/first.csv"
    run_campaign --drill "$drill" --runs 4 --jobs 2 --episodes 5 --seed 7 --out "$out" \
      --trainer "$fake_trainer"
    expect_status 0
    grep -q 'starting it over' "$work/err.txt" || fail "no word of starting the campaign over"
    cmp -s "$work/first.csv" "$out/episodes.csv" || fail "a second identical call gave another merged log"

    # The merge by hand reads what the runs left: a log spoiled after its run ended takes the run
    # out with the line at fault, and a drill's own outcome gets a column of its own.
    # An episode cut by the match's schedule is counted apart, in no share.
    sed -i '3s/.*/intercept,2,cut/' "$out/run-0001/episodes.csv"
    sed -i '2s/,out_of_time,none,none,/,held_long,l,4,/' "$out/run-0000/episodes.csv"
    sed -i '6s/,out_of_time,/,interrupted,/' "$out/run-0000/episodes.csv"
    status=0
    "$campaign" --merge "$out" >/dev/null 2>&1 || status=$?
    expect_status 1
    grep -q "^  run 1 (seed 8, run-0001): failed after 1 attempt: its episode log cannot be merged: $out/run-0001/episodes.csv:3: 3 columns where the log has 11$" \
      "$out/summary.txt" || fail "spoiled log: $(sed -n '/^runs not done/,$p' "$out/summary.txt")"
    [ "$(rows "$out/episodes.csv")" -eq 15 ] || fail "merged rows without run 1: $(rows "$out/episodes.csv")"
    grep -q '^  held_long  *1  *7.1 %' "$out/summary.txt" ||
      fail "no column of the drill's own outcome: $(sed -n '/^outcomes/,/^$/p' "$out/summary.txt")"
    grep -q '^episodes: 14 ended, 1 interrupted, 15 rows' "$out/summary.txt" &&
      grep -q '^  interrupted  *1   apart: ' "$out/summary.txt" &&
      ! grep -q '^  interrupted .*%' "$out/summary.txt" ||
      fail "interrupted episode: $(sed -n '/^episodes/,/^$/p;/^outcomes/,/^$/p' "$out/summary.txt")"

    # A folder that is not a campaign's is left alone.
    mkdir -p "$work/other"
    echo keep >"$work/other/notes"
    run_campaign --drill "$drill" --runs 1 --episodes 1 --out "$work/other" --trainer "$fake_trainer"
    expect_status 2
    grep -q "is not a campaign's folder" "$work/err.txt" || fail "refusal: $(cat "$work/err.txt")"
    [ "$(cat "$work/other/notes")" = keep ] && [ ! -e "$work/other/run-0000" ] ||
      fail "the foreign folder was touched"
    ;;

  failure_resume)
    # Run 1 fails while a flag file exists: tried twice with its seed, then marked failed with
    # its error lines, while the others keep their results. --resume then runs only what is
    # failed, missing, or done but with a log cut short since. Run 2 logs only out_of_time and
    # is flagged as disagreeing.
    out=$work/out
    touch "$work/flag"
    run_campaign --drill "$drill" --runs 4 --jobs 2 --episodes 10 --seed 20 --retries 1 \
      --out "$out" --trainer "$fake_trainer --fail-seed 21 --fail-while $work/flag --skew-seed 22"
    expect_status 1
    [ "$(cat "$out/run-0001/status")" = "failed 2 the trainer ended with status 1" ] ||
      fail "run 1 status: $(cat "$out/run-0001/status")"
    grep -q '^  run 1 (seed 21, run-0001): failed after 2 attempts: the trainer ended with status 1$' \
      "$out/summary.txt" || fail "summary of the failed run: $(sed -n '/^runs not done/,$p' "$out/summary.txt")"
    grep -q '| fake_trainer: seed 21: failing on purpose$' "$out/summary.txt" ||
      fail "the failed run's error lines are not in the summary"
    [ "$(rows "$out/episodes.csv")" -eq 30 ] || fail "merged rows: $(rows "$out/episodes.csv"), not 30"
    [ "$(grep -c -- '--run-one .* 1$' "$out/joblog")" -eq 1 ] || fail "job log: $(cat "$out/joblog")"

    # The drill file is edited before the resume: the campaign goes on with its own copy.
    rm "$work/flag"
    rm -rf "$out/run-0002"
    truncate -s -20 "$out/run-0003/episodes.csv"
    kept=$(stat -c '%i %y' "$out/run-0000/episodes.csv")
    sed -i 's/^name = .*/name = "edited"/' "$drill"
    run_campaign --resume "$out"
    expect_status 0
    grep -qxF "campaign: $drill has changed since the campaign began; its runs go on with the campaign's copy $out/drill.toml" \
      "$work/err.txt" || fail "no word of the edited drill: $(cat "$work/err.txt")"
    [ "$(tail -n +2 "$out/episodes.csv" | cut -d, -f3 | sort -u)" = intercept ] ||
      fail "drills in the merged log: $(tail -n +2 "$out/episodes.csv" | cut -d, -f3 | sort -u | tr '\n' ' ')"
    cmp -s "$root/drills/intercept.toml" "$out/drill.toml" || fail "the campaign's copy changed"
    [ "$(stat -c '%i %y' "$out/run-0000/episodes.csv")" = "$kept" ] || fail "--resume ran run 0 again"
    [ "$(cat "$out/run-0000/status")" = "ok 1" ] || fail "run 0 status: $(cat "$out/run-0000/status")"
    [ "$(cat "$out/run-0001/status")" = "ok 1" ] || fail "run 1 status: $(cat "$out/run-0001/status")"
    [ "$(cat "$out/run-0002/status")" = "ok 1" ] || fail "run 2 was not run again"
    [ "$(cat "$out/run-0003/status")" = "ok 1" ] || fail "run 3 status: $(cat "$out/run-0003/status")"
    [ "$(rows "$out/run-0003/episodes.csv")" -eq 10 ] || fail "run 3's cut log was not run again"
    [ "$(rows "$out/episodes.csv")" -eq 40 ] || fail "merged rows after --resume: $(rows "$out/episodes.csv")"
    grep -q '^runs: 4 done, 0 failed or not run$' "$out/summary.txt" || fail "summary after --resume"
    grep -q '^      2          22          ok        10      0.0\*        100.0\*' "$out/summary.txt" ||
      fail "run 2 is not flagged: $(sed -n '/^per run/,/^$/p' "$out/summary.txt")"
    grep -q '^  run 2 (seed 22): out_of_time 100.0 % (72.2 to 100.0 %), the other runs' "$out/summary.txt" ||
      fail "run 2 is not listed as disagreeing"
    ! grep -q '^      [013] .*\*' "$out/summary.txt" || fail "runs 0, 1 or 3 flagged"

    # The merge by hand gives the same results.
    cp "$out/summary.txt" "$work/summary.txt"
    status=0
    "$campaign" --merge "$out" >/dev/null 2>&1 || status=$?
    expect_status 0
    cmp -s "$work/summary.txt" "$out/summary.txt" || fail "--merge wrote another summary"
    expect_no_leftovers "$out"
    ;;

  timeout)
    # A run that hangs passes its time limit: ended with everything it started, marked failed
    # with that reason. Its trainer and the teams ignore TERM: run 0, whose trainer succeeds,
    # still ends, and is done.
    out=$work/out
    run_campaign --drill "$drill" --runs 2 --jobs 2 --episodes 3 --seed 30 --retries 0 \
      --run-timeout 20 --out "$out" --team 'trap "" TERM; sleep 3219 & wait' \
      --trainer "trap '' TERM; $fake_trainer --hang-seed 31"
    expect_status 1
    [ "$(cat "$out/run-0001/status")" = "failed 1 passed its time limit of 20 s" ] ||
      fail "run 1 status: $(cat "$out/run-0001/status")"
    [ "$(cat "$out/run-0000/status")" = "ok 1" ] || fail "run 0 status: $(cat "$out/run-0000/status")"
    grep -q 'passed its time limit of 20 s' "$out/summary.txt" || fail "summary lacks the time-out"
    expect_no_leftovers "$out"
    ! ps -e -o stat=,args= | grep -E '^[^Z]\S* sleep (300|3219)$' || fail "a process of a run is left"
    ;;

  reasons)
    # Why a run failed, as its status and the summary say: the trainer is blamed only when it
    # is the one that failed.
    out=$work/out
    touch "$work/flag"
    run_campaign --drill "$drill" --runs 4 --jobs 2 --episodes 4 --seed 80 --retries 0 \
      --out "$out" \
      --server 'case {seed} in 80) kill -KILL $PPID; exit 9 ;; 81) exit 3 ;; esac; exec {sim_server} --port {trainer_port} --synch --seed {seed} --log {dir}/sim.log' \
      --trainer "$fake_trainer --fail-seed 82 --fail-while $work/flag --silent-seed 83"
    expect_status 1
    while IFS='|' read -r run reason; do
      [ "$(cat "$out/run-000$run/status")" = "failed 1 $reason" ] ||
        fail "run $run status: $(cat "$out/run-000$run/status")"
      grep -qxF "  run $run (seed $((80 + run)), run-000$run): failed after 1 attempt: $reason" \
        "$out/summary.txt" || fail "summary of run $run: $(sed -n '/^runs not done/,$p' "$out/summary.txt")"
    done <<'EOF'
0|the run ended with status 137
1|the server ended (status 3) before it answered
2|the trainer ended with status 1
3|the server fell silent before the end of the match
EOF
    # the trainer's own line, though its summary lines came after it
    grep -qxF '      | trainer: ***ERROR*** the server fell silent at cycle 2999 before the end of the match' \
      "$out/summary.txt" || fail "no trainer's line for run 3: $(sed -n '/run 3/,$p' "$out/summary.txt")"
    expect_no_leftovers "$out"
    ;;

  interrupt)
    # SIGINT to the campaign alone, and to its whole process group as a terminal's Ctrl-C
    # sends it: the campaign ends every run's processes, records the runs as interrupted and
    # ends with status 130.
    set -m # the campaign in a group of its own, without SIGINT ignored as in a background job
    for target in campaign group; do
      out=$work/$target
      "$campaign" --build "$build" --drill "$drill" --runs 3 --jobs 2 --episodes 3 --seed 40 \
        --out "$out" --trainer "$fake_trainer --hang-seed any" >"$work/out.txt" 2>"$work/err.txt" &
      pid=$!
      for _ in $(seq 1 300); do
        [ "$(cat "$out"/run-000[01]/trainer.err 2>/dev/null | grep -c hanging)" -eq 2 ] && break
        sleep 0.1
      done
      [ "$(cat "$out"/run-000[01]/trainer.err 2>/dev/null | grep -c hanging)" -eq 2 ] ||
        fail "the two runs did not start"
      if [ "$target" = campaign ]; then
        # A second campaign on the folder, new or resumed, is refused and touches nothing (the
        # statuses below are the first campaign's).
        refused() {
          status=0
          "$campaign" "$@" >/dev/null 2>"$work/second.txt" || status=$?
          [ "$status" -eq 2 ] &&
            [ "$(cat "$work/second.txt")" = "campaign: '$out' is in use by another campaign" ] ||
            fail "second campaign $*: status $status, $(cat "$work/second.txt")"
        }
        refused --build "$build" --drill "$drill" --runs 1 --episodes 1 --out "$out" --trainer "$fake_trainer"
        refused --resume "$out"
      fi
      if [ "$target" = campaign ]; then kill -INT "$pid"; else kill -INT -- "-$pid"; fi
      status=0
      wait "$pid" || status=$?
      expect_status 130
      expect_no_leftovers "$out"
      for i in 0 1; do
        [ "$(cat "$out/run-000$i/status")" = "failed 1 interrupted: the campaign was stopped" ] ||
          fail "($target) run $i status: $(cat "$out/run-000$i/status")"
      done
      [ "$(cat "$out/run-0002/status")" = "interrupted 0" ] ||
        fail "($target) run 2 status: $(cat "$out/run-0002/status")"
      grep -qxF '  run 2 (seed 42, run-0002): interrupted (not run)' "$out/summary.txt" ||
        fail "($target) run 2 in the summary: $(sed -n '/^runs not done/,$p' "$out/summary.txt")"
      # nothing to draw: no picture, and the summary says why
      [ ! -e "$out/episodes.png" ] || fail "($target) a picture without episodes"
      grep -q '^  no ended episode, so no picture (episodes.png)$' "$out/summary.txt" ||
        fail "($target) the summary: $(sed -n '/^outcomes/,/^$/p' "$out/summary.txt")"
      grep -q -- "--resume $out" "$work/err.txt" || fail "($target) no word of --resume"
    done
    ;;

  killed_worker)
    # The worker of a run killed outright (SIGKILL, no clean-up): the retry ends what that
    # attempt left going before it starts the run again.
    set -m
    out=$work/out
    touch "$work/hang"
    "$campaign" --build "$build" --drill "$drill" --runs 1 --episodes 3 --seed 45 --retries 1 \
      --out "$out" --trainer "$fake_trainer --hang-seed any --hang-while $work/hang" \
      >"$work/out.txt" 2>"$work/err.txt" &
    pid=$!
    for _ in $(seq 1 300); do
      grep -q hanging "$out/run-0000/trainer.err" 2>/dev/null && break
      sleep 0.1
    done
    grep -q hanging "$out/run-0000/trainer.err" 2>/dev/null || fail "the run did not start"
    first_group=$(cat "$out/run-0000/pgid")
    worker=$(ps -e -o pid=,args= |
      awk -v dir="$out" '/scripts\/campaign --run-one / && index($0, dir) && !/parallel|awk/ { print $1 }')
    [ -n "$worker" ] || fail "no worker found"
    rm "$work/hang"
    kill -KILL "$worker"
    status=0
    wait "$pid" || status=$?
    expect_status 0
    [ "$(cat "$out/run-0000/status")" = "ok 2" ] || fail "run 0 status: $(cat "$out/run-0000/status")"
    ! ps -e -o pgid=,stat= | awk -v g="$first_group" '$1 == g && $2 !~ /^Z/ { f = 1 } END { exit !f }' ||
      fail "the first attempt's processes are left: $(ps -e -o pid=,pgid=,args= | awk -v g="$first_group" '$2 == g')"
    expect_no_leftovers "$out"
    ;;

  templates)
    # --server and --team templates: the server first, the teams once it has bound its ports,
    # then the trainer; three free ports a run, never the same for two runs at once, a port
    # taken by someone else skipped; every process of a run ended with it.
    out=$work/out
    base=$((21000 + ($$ % 3000) * 3))
    "$build/tools/sim_server/sim_server" --port "$base" --idle-exit-seconds 0 --max-seconds 60 \
      >/dev/null 2>&1 &
    squatter=$!
    trap 'kill "$squatter" 2>/dev/null || true' EXIT
    for _ in $(seq 1 100); do
      awk -v h="$(printf ':%04X' "$base")" 'FNR > 1 && substr($2, length($2) - 4) == h { f = 1 } END { exit !f }' \
        /proc/net/udp && break
      sleep 0.05
    done
    run_campaign --drill "$drill" --runs 2 --jobs 2 --episodes 3 --seed 50 --port-base "$base" \
      --out "$out" \
      --server 'echo server >> {dir}/order; exec {sim_server} --port {trainer_port} --synch --seed {seed} --log {dir}/sim.log' \
      --team "$fake --port {trainer_port} --only-check && echo team {port} {trainer_port} {coach_port} >> {dir}/order; exec sleep 3217" \
      --team 'exec sleep 3218' \
      --trainer "echo trainer >> {dir}/order; exec $fake_trainer"
    expect_status 0
    ports=()
    for i in 0 1; do
      order=$out/run-000$i/order
      [ "$(sed -n 1p "$order")" = server ] && [ "$(sed -n 3p "$order")" = trainer ] ||
        fail "run $i started in the order: $(tr '\n' ' ' <"$order")"
      read -r word p t c < <(sed -n 2p "$order")
      [ "$word" = team ] || fail "run $i's team did not find the server's port bound"
      [ "$t" -eq $((p + 1)) ] && [ "$c" -eq $((p + 2)) ] || fail "run $i ports $p $t $c"
      [ "$p" -gt "$base" ] || fail "run $i got the taken port $base"
      ports+=("$p")
    done
    [ "${ports[0]}" != "${ports[1]}" ] || fail "both runs got the ports from ${ports[0]}"
    expect_no_leftovers "$out"
    ! ps -e -o stat=,args= | grep -E '^[^Z]\S* sleep 321[78]$' || fail "a team is left running"
    ;;

  drill_check)
    # Without --build the campaign takes the programs of a build folder that has them (here
    # those of a stand-in repository, whose build/ holds them) and builds nothing. A drill file
    # the trainer cannot use then stops a campaign before anything is made or removed, with the
    # reader's line: the earlier campaign in the folder stays as it was.
    fake_root=$work/root
    mkdir -p "$fake_root/scripts" "$fake_root/build/tools/sim_server" \
      "$fake_root/build/tools/campaign_merge" "$fake_root/build/tools/campaign_stats"
    ln -s "$campaign" "$fake_root/scripts/campaign"
    ln -s "$root/scripts/plot-episodes" "$fake_root/scripts/plot-episodes"
    for program in sample_trainer tools/sim_server/sim_server tools/campaign_merge/campaign_merge \
      tools/campaign_stats/campaign_stats; do
      ln -s "$build/$program" "$fake_root/build/$program"
    done
    out=$work/out
    in_work() {
      status=0
      (cd "$work" && "$fake_root/scripts/campaign" "$@") >"$work/out.txt" 2>"$work/err.txt" ||
        status=$?
    }
    in_work --drill drill.toml --runs 1 --episodes 2 --out out --trainer "$fake_trainer"
    expect_status 0
    grep -qxF "campaign: the programs in $fake_root/build (--build DIR for others)" "$work/err.txt" &&
      ! grep -q building "$work/err.txt" || fail "programs: $(cat "$work/err.txt")"
    cp "$out/campaign.conf" "$work/conf"

    sed 's/^unum = 1$/unum = 12/' "$drill" >"$work/bad.toml"
    in_work --drill bad.toml --runs 2 --episodes 2 --out out --trainer "$fake_trainer"
    expect_status 2
    [ "$(grep -v '^campaign: the programs in ' "$work/err.txt" | grep -c .)" -eq 1 ] &&
      grep -qE '^bad\.toml:[0-9]+:[0-9]+: setup\.players\[0\]\.unum: 12 is outside 1\.\.11$' \
        "$work/err.txt" || fail "refusal: $(cat "$work/err.txt")"
    [ "$(cat "$out/run-0000/status")" = "ok 1" ] && cmp -s "$work/conf" "$out/campaign.conf" &&
      [ ! -e "$out/run-0001" ] || fail "the refused campaign touched the earlier one"
    ;;

  done_when)
    # The real thing: the built trainer plays drills/intercept.toml against the stand-in.
    help=$("$build/sample_trainer" --help 2>&1 || true)
    grep -q -- '--drill' <<<"$help" || skip "sample_trainer has no --drill yet"
    [ -f "$root/drills/intercept.toml" ] || skip "drills/intercept.toml is missing"
    out=$work/out
    run_campaign --drill "$root/drills/intercept.toml" --runs 4 --jobs 2 --episodes 20 --seed 7 \
      --out "$out"
    expect_status 0
    [ "$(rows "$out/episodes.csv")" -eq 80 ] || fail "merged rows: $(rows "$out/episodes.csv"), not 80"
    cp "$out/episodes.csv" "$work/first.csv"
    run_campaign --drill "$root/drills/intercept.toml" --runs 4 --jobs 2 --episodes 20 --seed 7 \
      --out "$out"
    expect_status 0
    cmp -s "$work/first.csv" "$out/episodes.csv" || fail "a second identical call gave another merged log"
    # the default trainer keeps each run's set-up log, and replays none
    command=$(sed -n 's/^campaign: trainer: //p' "$out/run-0001/campaign.err")
    [[ "$command" == *" --episode-log $out/run-0001/episodes.csv --setup-log $out/run-0001/setups.jsonl " ]] ||
      fail "the default trainer: $command"
    expect_no_leftovers "$out"
    ;;

  interrupted)
    # Episodes the match's schedule interrupted are logged, but a run owes its episodes in the
    # drill's own outcomes, and the merged shares leave them out as a run's summary does.
    merge=$build/tools/campaign_merge/campaign_merge
    out=$work/out
    mkdir -p "$out/run-0000"
    echo "ok 1" >"$out/run-0000/status"
    {
      echo "drill,episode,setup_cycle,launch_cycle,end_cycle,cycles,outcome,side,unum,launch_speed,launch_deviation"
      echo "intercept,1,0,4,10,10,reached,l,1,2,0"
      echo "intercept,2,10,none,30,20,interrupted,none,none,none,none"
      echo "intercept,3,30,34,60,30,untouched,none,none,2,0"
      echo "intercept,4,60,none,900,840,interrupted,none,none,none,none"
    } >"$out/run-0000/episodes.csv"
    "$merge" --check "$out/run-0000/episodes.csv" --episodes 2 >/dev/null ||
      fail "two episodes of the drill's own outcomes were not enough"
    ! "$merge" --check "$out/run-0000/episodes.csv" --episodes 3 2>"$work/check.err" ||
      fail "interrupted episodes counted for --episodes"
    grep -q ': 2 ended episodes of the 3 asked for$' "$work/check.err" || fail "$(cat "$work/check.err")"
    "$merge" --merge "$out" --runs 1 --seed 5 || fail "the merge failed"
    summary=$out/summary.txt
    grep -q '^episodes: 2 ended, 2 interrupted, 4 rows in episodes.csv' "$summary" || fail "$(cat "$summary")"
    grep -q '^  reached  *1   50.0 %' "$summary" || fail "$(cat "$summary")"
    grep -q '^  untouched  *1   50.0 %' "$summary" || fail "$(cat "$summary")"
    grep -q '^  episode length: median 20 cycles' "$summary" || fail "$(cat "$summary")"
    grep -q '^  interrupted  *2   apart: ' "$summary" || fail "$(cat "$summary")"
    ! grep -q '^  interrupted .*%' "$summary" || fail "interrupted has a share: $(cat "$summary")"
    ;;

  compare)
    # Two finished campaigns compared through the script: campaign_stats's text on standard
    # output and its files in B/compare-vs-A; a campaign without its merged log merged first;
    # what is not a finished campaign of the same drill refused with one line. plan passes
    # through to campaign_stats.
    a=$work/a b=$work/b
    run_campaign --drill "$drill" --runs 2 --jobs 2 --episodes 10 --seed 7 --out "$a" \
      --trainer "$fake_trainer"
    expect_status 0
    # run 1 of B logs only out_of_time: its runs disagree, which the tool warns of
    run_campaign --drill "$drill" --runs 2 --jobs 2 --episodes 10 --seed 20 --out "$b" \
      --trainer "$fake_trainer --skew-seed 21"
    expect_status 0
    rm "$a/episodes.csv"
    run_command compare "$a" "$b"
    expect_status 0
    grep -qxF "campaign: $a has no merged episodes.csv: merging it first" "$work/err.txt" &&
      [ -f "$a/episodes.csv" ] || fail "A was not merged first: $(cat "$work/err.txt")"
    "$build/tools/campaign_stats/campaign_stats" compare "$a" "$b" --out "$work/direct" \
      >"$work/direct.txt" 2>/dev/null
    cmp -s "$work/direct.txt" "$work/out.txt" || fail "the text is not campaign_stats's: $(cat "$work/out.txt")"
    cmp -s "$work/out.txt" "$b/compare-vs-a/compare.txt" && [ -f "$b/compare-vs-a/compare.csv" ] ||
      fail "no comparison in $b/compare-vs-a"
    grep -q '^warning: ' "$work/out.txt" || fail "no warning of B's disagreeing runs"
    run_command compare "$a" "$b" --out "$work/chosen"
    expect_status 0
    cmp -s "$work/out.txt" "$work/chosen/compare.txt" || fail "--out: $(ls "$work/chosen")"

    mkdir -p "$work/plain"
    refused_command "campaign: '$work/plain' is not a campaign's folder (no campaign.conf of scripts/campaign)" \
      compare "$a" "$work/plain"
    refused_command "campaign: compare needs two campaign folders, A and B (see --help)" compare "$a"
    refused_command "campaign: unknown option '--bogus' for compare (see --help)" compare "$a" "$b" --bogus
    # not finished: a run still going (a Slurm array at work), an interrupted campaign, a
    # campaign at work on the folder
    cp -r "$b" "$work/c"
    echo "running 1" >"$work/c/run-0001/status"
    refused_command "campaign: '$work/c' is not finished: run 1 is running (a Slurm array at work, or a campaign killed outright: --resume finishes it)" \
      compare "$a" "$work/c"
    echo "ok 1" >"$work/c/run-0001/status"
    touch "$work/c/interrupted"
    refused_command "campaign: '$work/c' was interrupted: scripts/campaign --resume $work/c finishes it" \
      compare "$work/c" "$b"
    rm "$work/c/interrupted"
    exec 8>>"$a/lock"
    flock -n 8 || fail "cannot lock $a/lock"
    refused_command "campaign: '$a' is in use by a campaign that is still running" compare "$a" "$b"
    exec 8>&-
    # another drill, by the name in its log: the tool's line
    sed -i 's/^\([0-9]*,[0-9]*\),intercept,/\1,keepaway,/' "$work/c/episodes.csv"
    refused_command "campaign_stats: A ($a/episodes.csv) is drill intercept and B ($work/c/episodes.csv) is drill keepaway: only campaigns of one drill compare" \
      compare "$a" "$work/c"

    run_command plan --baseline 30 --detect 5 --paired
    expect_status 0
    "$build/tools/campaign_stats/campaign_stats" plan --baseline 30 --detect 5 --paired >"$work/direct.txt"
    cmp -s "$work/direct.txt" "$work/out.txt" && grep -q '1,377' "$work/out.txt" ||
      fail "plan: $(cat "$work/out.txt")"
    refused_command "campaign_stats: bad value '130' for --baseline: a share in percent, above 0 and below 100" \
      plan --baseline 130 --detect 5
    ;;

  precision)
    # Toward a precision: a first batch of --jobs runs, then batches of --jobs with the seeds
    # going on, until every share's 95 % interval is at most ±P or --max-runs is reached; the
    # last line says which. Without a terminal, each run that ends prints a progress line.
    out=$work/out
    run_campaign --drill "$drill" --jobs 2 --episodes 10 --precision 10 --max-runs 10 --out "$out" \
      --trainer "$fake_trainer"
    expect_status 0
    [ "$(tail -n 1 "$work/err.txt")" = "campaign: precision ±10 reached after 8 runs" ] ||
      fail "last line: $(tail -n 1 "$work/err.txt")"
    [ "$(grep -cE '^campaign: precision ±10 not reached after [246] runs \(widest: (reached|out_of_time) ±[0-9.]+ points\): 2 more runs$' "$work/err.txt")" -eq 3 ] ||
      fail "batches: $(grep precision "$work/err.txt")"
    [ "$(tail -n +2 "$out/episodes.csv" | cut -d, -f1,2 | uniq | tr '\n' ' ')" = "0,1 1,2 2,3 3,4 4,5 5,6 6,7 7,8 " ] &&
      [ ! -e "$out/run-0008" ] || fail "runs and seeds: $(tail -n +2 "$out/episodes.csv" | cut -d, -f1,2 | uniq | tr '\n' ' ')"
    # shellcheck disable=SC2016 # expanded by the inner shell, which reads the settings
    [ "$(bash -c 'source "$1" && echo "$runs $precision $max_runs"' _ "$out/campaign.conf")" = "8 10 10" ] ||
      fail "settings: $(grep -E 'runs|precision' "$out/campaign.conf")"
    [ "$(tail -n 1 "$out/precision.txt")" = "precision: reached" ] || fail "$(cat "$out/precision.txt")"
    [ "$(grep -c '^runs [0-9]*/[0-9]* done, ' "$work/err.txt")" -eq 8 ] &&
      grep -q '^runs 8/8 done, 0 failed, 0 running; 80 episodes: reached 75.0 % (64.5 to 83.2), out_of_time 25.0 % (16.8 to 35.5); every run has ended$' \
        "$work/err.txt" || fail "progress lines: $(grep '^runs ' "$work/err.txt")"
    expect_no_leftovers "$out"

    # Out of reach: batches of 1, 2 and 1 runs, then status 1.
    run_campaign --drill "$drill" --runs 1 --jobs 2 --episodes 10 --precision 5 --max-runs 4 \
      --out "$work/far" --trainer "$fake_trainer"
    expect_status 1
    [ "$(tail -n 1 "$work/err.txt")" = "campaign: precision not reached after 4 runs (widest: reached ±13.0 points)" ] &&
      grep -q '^campaign: precision ±5 not reached after 3 runs (.*): 1 more runs$' "$work/err.txt" ||
      fail "out of reach: $(grep precision "$work/err.txt")"

    # A failed run stops the batches; --resume runs it again and goes on toward the precision.
    touch "$work/flag"
    run_campaign --drill "$drill" --runs 2 --jobs 2 --episodes 10 --seed 20 --retries 0 \
      --precision 10 --max-runs 10 --out "$work/failing" \
      --trainer "$fake_trainer --fail-seed 21 --fail-while $work/flag"
    expect_status 1
    tail -n 1 "$work/err.txt" | grep -qxE "campaign: precision not reached after 2 runs \(widest: [a-z_]+ ±[0-9.]+ points\); stopped: 1 run failed \(summary.txt says why; --resume $work/failing runs it again and goes on\)" ||
      fail "last line: $(tail -n 1 "$work/err.txt")"
    [ ! -e "$work/failing/run-0002" ] || fail "a batch after the failed run"
    rm "$work/flag"
    run_campaign --resume "$work/failing"
    expect_status 0
    [ "$(tail -n 1 "$work/err.txt")" = "campaign: precision ±10 reached after 8 runs" ] &&
      [ "$(cat "$work/failing/run-0001/status")" = "ok 1" ] || fail "after --resume: $(tail -n 3 "$work/err.txt")"

    # Settings that do not go together: refused before anything is made.
    x=$work/x
    refused "campaign: --precision needs --max-runs M, the most runs to make (see --help)" \
      --drill "$drill" --episodes 5 --precision 2 --out "$x"
    refused "campaign: --max-runs goes with --precision (see --help)" \
      --drill "$drill" --episodes 5 --runs 2 --max-runs 4 --out "$x"
    for bad in 0 two 101 -1; do
      refused "campaign: bad value '$bad' for --precision: points, above 0 and at most 100" \
        --drill "$drill" --episodes 5 --precision "$bad" --max-runs 4 --out "$x"
    done
    refused "campaign: --runs 5 is more than --max-runs 4" \
      --drill "$drill" --episodes 5 --runs 5 --precision 2 --max-runs 4 --out "$x"
    refused "campaign: --precision adds its batches of runs here, not with --slurm" \
      --slurm --drill "$drill" --episodes 5 --precision 2 --max-runs 4 --out "$x"
    [ ! -e "$x" ] || fail "a refused campaign made its folder"
    ;;

  same_starts)
    # Paired starts: a run keeps its set-up log ({setup_log}); a campaign made with
    # --same-starts A replays, run by run, A's set-ups ({replay_option}, or {replay_setups}),
    # with A's runs, seeds and episodes unless given, and names A in its same-starts file, by
    # which compare pairs the episodes.
    a=$work/a b=$work/b
    logging="$fake_trainer --setup-log {setup_log} {replay_option}"
    run_campaign --drill "$drill" --runs 3 --jobs 2 --episodes 5 --seed 7 --out "$a" --trainer "$logging"
    expect_status 0
    for i in 0 1 2; do
      [ -s "$a/run-000$i/setups.jsonl" ] || fail "A's run $i has no set-up log"
      # not replaying: {replay_option} is nothing at all, not an empty word
      command=$(sed -n 's/^campaign: trainer: //p' "$a/run-000$i/campaign.err")
      [[ "$command" == *" --drill $a/drill.toml --setup-log $a/run-000$i/setups.jsonl " ]] ||
        fail "A's run $i trainer: $command"
    done
    run_campaign --drill "$drill" --same-starts "$a" --out "$b" --jobs 2 --trainer "$logging"
    expect_status 0
    [ "$(cat "$b/same-starts")" = "$a" ] || fail "same-starts: $(cat "$b/same-starts")"
    [ "$(tail -n +2 "$b/episodes.csv" | cut -d, -f1,2 | uniq -c | awk '{ printf "%s:%s ", $1, $2 }')" = "5:0,7 5:1,8 5:2,9 " ] ||
      fail "B's runs, seeds and episodes: $(tail -n +2 "$b/episodes.csv" | cut -d, -f1,2 | uniq -c | tr '\n' ' ')"
    for i in 0 1 2; do
      command=$(sed -n 's/^campaign: trainer: //p' "$b/run-000$i/campaign.err")
      [[ "$command" == *" --setup-log $b/run-000$i/setups.jsonl --replay-setups $a/run-000$i/setups.jsonl" ]] ||
        fail "B's run $i trainer: $command"
      cmp -s "$a/run-000$i/setups.jsonl" "$b/run-000$i/setups.jsonl" || fail "B's run $i played other set-ups"
    done
    run_command compare "$a" "$b"
    expect_status 0
    grep -qxF "paired: B replayed A's set-ups ($b/same-starts names A)" "$work/out.txt" ||
      fail "not paired: $(cat "$work/out.txt")"

    # Fewer runs, other seeds, and {replay_setups}: the replayed set-ups reach the trainer, whose
    # outcomes they decide here.
    run_campaign --drill "$drill" --same-starts "$a" --out "$work/b2" --runs 2 --seed 50 \
      --trainer "$fake_trainer --replay-setups {replay_setups}"
    expect_status 0
    [ "$(tail -n +2 "$work/b2/episodes.csv" | cut -d, -f1,2 | uniq | tr '\n' ' ')" = "0,50 1,51 " ] ||
      fail "B2's runs and seeds"
    [ "$(tail -n +2 "$work/b2/episodes.csv" | cut -d, -f9)" = "$(grep -E '^[01],' "$a/episodes.csv" | cut -d, -f9)" ] ||
      fail "B2's outcomes are not those of A's set-ups"

    # Refused with one line, nothing made: no finished campaign, one without set-up logs or
    # without the runs asked for, a template that would not replay, the campaign's own folder.
    x=$work/x
    mkdir -p "$work/plain"
    refused "campaign: '$work/plain' is not a campaign's folder (no campaign.conf of scripts/campaign)" \
      --drill "$drill" --same-starts "$work/plain" --out "$x" --trainer "$logging"
    run_campaign --drill "$drill" --runs 1 --episodes 5 --out "$work/a0" --trainer "$fake_trainer"
    expect_status 0
    refused "campaign: '$work/a0' lacks set-up logs: $work/a0/run-0000/setups.jsonl is missing or empty (its trainer was not given {setup_log})" \
      --drill "$drill" --same-starts "$work/a0" --out "$x" --trainer "$logging"
    refused "campaign: --runs 4 is more than the 3 runs of '$a', whose set-ups the runs replay" \
      --drill "$drill" --same-starts "$a" --runs 4 --out "$x" --trainer "$logging"
    refused "campaign: --episodes 6 is more than the 5 of the runs of '$a', whose set-ups the runs replay" \
      --drill "$drill" --same-starts "$a" --episodes 6 --out "$x" --trainer "$logging"
    refused "campaign: the --trainer template has no {replay_option} or {replay_setups}: its runs would not replay the set-ups of '$a'" \
      --drill "$drill" --same-starts "$a" --out "$x" --trainer "$fake_trainer"
    refused "campaign: --same-starts and --precision do not go together: a campaign that replays another has its runs" \
      --drill "$drill" --same-starts "$a" --precision 2 --max-runs 4 --out "$x" --trainer "$logging"
    refused "campaign: --same-starts names the campaign's own folder '$a'" \
      --drill "$drill" --same-starts "$a" --out "$a" --trainer "$logging"
    cp -r "$a" "$work/a3"
    echo "failed 2 the trainer ended with status 1" >"$work/a3/run-0001/status"
    refused "campaign: '$work/a3' has no set-ups for run 1: that run is failed, not done (--resume it first, or give fewer --runs)" \
      --drill "$drill" --same-starts "$work/a3" --out "$x" --trainer "$logging"
    [ ! -e "$x" ] || fail "a refused campaign made its folder"
    [ "$(cat "$a/run-0000/status")" = "ok 1" ] || fail "A was touched"
    expect_no_leftovers "$b"
    ;;

  view)
    # With a terminal (a pseudo-terminal of script(1) here), campaign_stats's live view is
    # redrawn in place while the runs go, then drawn a last time with the cursor left below it;
    # Ctrl-C typed on the terminal still ends every process, the view's loop among them.
    command -v script >/dev/null || skip "script (util-linux) is missing"
    # In the terminal's session: the campaign, then the processes left once it has ended (but
    # this shell and its ancestors: script(1) may be one process or several), taken before the
    # session's end hangs up on them.
    cat >"$work/session.sh" <<'EOF'
status=0
"${@:3}" >/dev/null || status=$?
mine=" " p=$$
while [ -n "$p" ] && [ "$p" -gt 1 ]; do
  mine+="$p "
  p=$(ps -o ppid= -p "$p" | tr -d ' ')
done
ps -e -o pid=,pgid=,stat=,args= | awk -v mine="$mine" 'index(mine, " " $1 " ") == 0' >"$2"
echo "$status" >"$1"
EOF
    # in_terminal CAMPAIGN_ARGS...: what the terminal showed in tty.txt and err.txt (without
    # the carriage returns), the campaign's status in the file status. script(1) starts its
    # command with $SHELL -c: bash, as a terminal's shell would, waits through a Ctrl-C typed to
    # its child, where a non-interactive sh dies of it and hangs up the session.
    in_terminal() {
      rm -f "$work/status"
      SHELL=$(command -v bash) script -qec "$(printf '%q ' bash "$work/session.sh" "$work/status" \
        "$work/ps.txt" "$campaign" --build "$build" --drill "$drill" "$@")" /dev/null \
        >"$work/tty.txt" || true
      tr -d '\r' <"$work/tty.txt" >"$work/err.txt"
      [ -s "$work/status" ] || fail "the terminal's session ended before the campaign: $(cat -v "$work/err.txt")"
    }
    out=$work/out
    # run 1 waits until the view has been drawn with it running alone
    touch "$work/wait"
    in_terminal --runs 3 --jobs 2 --episodes 5 --out "$out" \
      --trainer "$fake_trainer --wait-seed 2 --wait-while $work/wait" </dev/null &
    pid=$!
    for _ in $(seq 1 300); do
      grep -q '2 of 3 runs done, 0 failed, 1 running' "$work/tty.txt" 2>/dev/null && break
      sleep 0.1
    done
    rm "$work/wait"
    wait "$pid"
    status=$(cat "$work/status")
    expect_status 0
    cp "$work/err.txt" "$work/view.txt"
    esc=$'\e'
    grep -qF "campaign $out: 2 of 3 runs done, 0 failed, 1 running, 0 waiting${esc}[K" "$work/view.txt" &&
      grep -qE "^$esc\[J$esc\[[0-9]+A" "$work/view.txt" || fail "no live view: $(cat -v "$work/view.txt")"
    # the last draw: every run done, the cursor left below it, the campaign's last lines after
    last=$(grep -n "^campaign $out: " "$work/view.txt" | tail -n 1 | cut -d: -f1)
    sed -n "${last}p" "$work/view.txt" | grep -qF "3 of 3 runs done, 0 failed, 0 running, 0 waiting" &&
      sed -n "$((last + 1)),\$p" "$work/view.txt" | grep -qF "${esc}[Jcampaign: results in $out:" &&
      ! sed -n "$((last + 1)),\$p" "$work/view.txt" | grep -qE "$esc\[[0-9]+A" ||
      fail "the last draw: $(sed -n "$last,\$p" "$work/view.txt" | cat -v)"
    expect_no_leftovers "$out" "$work/ps.txt"

    out=$work/int
    {
      for _ in $(seq 1 300); do
        [ "$(cat "$out"/run-000[01]/trainer.err 2>/dev/null | grep -c hanging)" -eq 2 ] && break
        sleep 0.1
      done
      printf '\003'
    } | in_terminal --runs 3 --jobs 2 --episodes 5 --out "$out" --trainer "$fake_trainer --hang-seed any"
    status=$(cat "$work/status")
    expect_status 130
    for i in 0 1; do
      [ "$(cat "$out/run-000$i/status")" = "failed 1 interrupted: the campaign was stopped" ] ||
        fail "run $i status: $(cat "$out/run-000$i/status")"
    done
    [ "$(cat "$out/run-0002/status")" = "interrupted 0" ] || fail "run 2: $(cat "$out/run-0002/status")"
    expect_no_leftovers "$out" "$work/ps.txt"
    expect_no_leftovers "$out"
    ;;

  same_starts_real)
    # The real trainer's set-up logs and their replay: the same version replaying its own starts
    # against the deterministic stand-in plays every episode again alike.
    a=$work/a b=$work/b
    run_campaign --drill "$root/drills/intercept.toml" --runs 2 --jobs 2 --episodes 10 --seed 7 \
      --out "$a"
    expect_status 0
    for i in 0 1; do
      [ -s "$a/run-000$i/setups.jsonl" ] || fail "run $i of A has no set-up log"
    done
    run_campaign --drill "$root/drills/intercept.toml" --same-starts "$a" --out "$b" --jobs 2
    expect_status 0
    ! grep -q 'unsupported options' "$a"/run-*/trainer.err "$b"/run-*/trainer.err ||
      fail "the trainer did not take the options: $(grep -h 'unsupported options' "$a"/run-*/trainer.err "$b"/run-*/trainer.err | head -n 1)"
    run_command compare "$a" "$b"
    expect_status 0
    grep -qxF "paired: B replayed A's set-ups ($b/same-starts names A)" "$work/out.txt" ||
      fail "not paired: $(cat "$work/out.txt")"
    cmp -s <(cut -d, -f3- "$a/episodes.csv") <(cut -d, -f3- "$b/episodes.csv") ||
      fail "a replay of the same version played otherwise: $(diff <(cut -d, -f3- "$a/episodes.csv") <(cut -d, -f3- "$b/episodes.csv") | head -n 4)"
    expect_no_leftovers "$b"
    ;;

  compare_real)
    # Campaigns of the built trainer on the stand-in whose answer is known: one shot from 20 m
    # against one from 35 m is told apart (fewer goals from afar), and a campaign compared with
    # itself shows no difference at all.
    for d in 20 35; do
      sed -e "s/^rectangle = .*/circle = { center = [$((52 - d)).5, 0.0], radius = 2.0 }/" \
        -e 's/^name = .*/name = "shot"/' "$root/drills/shot_on_goal.toml" >"$work/shot$d.toml"
      grep -q "center = \[$((52 - d)).5," "$work/shot$d.toml" || fail "shot$d.toml: no spot"
    done
    run_campaign --drill "$work/shot20.toml" --runs 2 --jobs 2 --episodes 400 --seed 1 --out "$work/near"
    expect_status 0
    run_campaign --drill "$work/shot35.toml" --runs 2 --jobs 2 --episodes 400 --seed 11 --out "$work/far"
    expect_status 0
    run_command compare "$work/near" "$work/far"
    expect_status 0
    # a verdict other than "no difference shown" has a Holm-adjusted p below 0.05
    grep -q '^goal: B lower by [0-9.]* points (95 % [0-9.]* to [0-9.]*), p [<=] 0\.0' "$work/out.txt" ||
      fail "20 m and 35 m not told apart: $(cat "$work/out.txt")"
    run_command compare "$work/near" "$work/near" --out "$work/self"
    expect_status 0
    verdicts=$(sed -n '/^verdicts/,/^$/p' "$work/out.txt" | tail -n +2 | grep .)
    [ -n "$verdicts" ] && ! grep -vE ': no difference shown \(B − A = 0(\.0 points| cycles), ' <<<"$verdicts" ||
      fail "a campaign differs from itself: $verdicts"
    ;;

  *)
    fail "no such case"
    ;;
esac

rm -rf "$work"
echo "PASSED ($case_name)"

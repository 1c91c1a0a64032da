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
# the campaign's folder on their command line.
leftovers() {
  local out=$1 groups="" f
  for f in "$out"/run-*/pgid "$out"/run-*/pgid.ended; do
    [ -f "$f" ] && groups+=" $(cat "$f")"
  done
  ps -e -o pid=,pgid=,stat=,args= | awk -v groups="$groups" -v dir="$out" -v me=$$ '
    BEGIN { n = split(groups, g, " "); for (i = 1; i <= n; i++) watched[g[i]] = 1 }
    $3 !~ /^Z/ && $1 != me && (($2 in watched) || index($0, dir) > 0) && $0 !~ /awk -v groups/
  '
}

expect_no_leftovers() {
  local left
  left=$(leftovers "$1")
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
      "$fake_root/build/tools/campaign_merge"
    ln -s "$campaign" "$fake_root/scripts/campaign"
    ln -s "$root/scripts/plot-episodes" "$fake_root/scripts/plot-episodes"
    for program in sample_trainer tools/sim_server/sim_server tools/campaign_merge/campaign_merge; do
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

  *)
    fail "no such case"
    ;;
esac

rm -rf "$work"
echo "PASSED ($case_name)"

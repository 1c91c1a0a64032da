import os
import pathlib
import signal
import socket

import pytest

from brela.sim_server import SimServer, SimServerError, find_sim_server

ROOT = pathlib.Path(__file__).resolve().parents[2]
# the build's stand-in: CTest names it, else the default build folder's
REAL = pathlib.Path(
    os.environ.get("BRELA_SIM_SERVER", ROOT / "build" / "tools" / "sim_server" / "sim_server"))


def fake(tmp_path, body, name="fake_sim_server"):
    """A stand-in for the stand-in: a shell script that records its arguments (one a line, in
    ARGS beside it) and then does what body says."""
    path = tmp_path / name
    path.write_text(
        "#!/bin/sh\n"
        f"printf '%s\\n' \"$@\" > '{tmp_path}/ARGS'\n"
        + body
    )
    path.chmod(0o755)
    return path


ANNOUNCE = "echo 'sim_server: port 40001'\necho 'sim_server: player port 40002'\n"
# exec, so that the process the server's owner ends is the one that sleeps
SERVE = "exec sleep 300\n"


def gone(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    return False


def test_ports_are_read_and_the_options_passed(tmp_path):
    program = fake(tmp_path, ANNOUNCE + SERVE)
    drill = tmp_path / "d.toml"
    with SimServer(drill, synch=True, seed=3, executable=program, cycles=300,
                   left_team="Mine", max_seconds=2.5, verbose=True, quiet=False,
                   log=None) as sim:
        assert (sim.host, sim.trainer_port, sim.player_port) == ("127.0.0.1", 40001, 40002)
        assert sim.process.poll() is None
        pid = sim.process.pid
        assert "sim_server: port 40001" in pathlib.Path(sim.log).read_text()
    assert (tmp_path / "ARGS").read_text().split("\n")[:-1] == [
        "--port", "0", "--player-port", "0", "--synch", "--seed", "3", "--drill", str(drill),
        "--cycles", "300", "--left-team", "Mine", "--max-seconds", "2.5", "--verbose",
    ]
    assert sim.returncode == -signal.SIGTERM
    assert gone(pid)


def test_without_players_the_player_port_is_neither_asked_nor_awaited(tmp_path):
    program = fake(tmp_path, "echo 'sim_server: port 40001'\n" + SERVE)
    with SimServer(players=False, executable=program) as sim:
        assert (sim.trainer_port, sim.player_port) == (40001, None)
    assert (tmp_path / "ARGS").read_text().split("\n")[:-1] == ["--port", "0"]


def test_an_exception_in_the_block_still_ends_the_server(tmp_path):
    program = fake(tmp_path, ANNOUNCE + SERVE)
    with pytest.raises(KeyError):
        with SimServer(executable=program) as sim:
            pid = sim.process.pid
            raise KeyError("in the block")
    assert sim.process.poll() is not None
    assert gone(pid)


def test_a_server_deaf_to_term_is_killed(tmp_path):
    program = fake(tmp_path, "trap '' TERM\n" + ANNOUNCE + SERVE)
    with SimServer(executable=program, stop_timeout=0.2) as sim:
        pid = sim.process.pid
    assert sim.returncode == -signal.SIGKILL
    assert gone(pid)


@pytest.mark.parametrize(
    "body, players, message",
    [
        # as the current stand-in answers an option it does not know
        ("echo 'sim_server: starting' >&2\n"
         "echo \"sim_server: unknown option '--player-port' (see --help)\" >&2\nexit 2\n",
         True,
         "sim_server exited with status 2 before announcing its port: "
         "sim_server: unknown option '--player-port' (see --help)"),
        ("echo 'sim_server: port 40001'\nexit 0\n", True,
         "sim_server exited with status 0 before announcing its player port: "
         "(nothing on its standard error)"),
        ("echo 'sim_server: port many'\n" + SERVE, False,
         "sim_server announced a port that is none: 'sim_server: port many'"),
    ],
)
def test_a_server_that_does_not_come_up_is_an_error(tmp_path, body, players, message):
    sim = SimServer(executable=fake(tmp_path, body), players=players)
    with pytest.raises(SimServerError) as caught:
        sim.start()
    assert str(caught.value) == message
    assert sim.process.poll() is not None


def test_a_silent_server_is_given_up_on_and_ended(tmp_path):
    sim = SimServer(executable=fake(tmp_path, SERVE), startup_timeout=0.3)
    with pytest.raises(SimServerError, match="did not announce its port within 0.3 s"):
        sim.start()
    assert sim.process.poll() is not None
    assert gone(sim.process.pid)


def test_output_dir_keeps_the_output(tmp_path):
    # the complaint before the ports: the block may end as soon as they are announced
    program = fake(tmp_path, "echo 'sim_server: a complaint' >&2\n" + ANNOUNCE + SERVE)
    with SimServer(executable=program, output_dir=tmp_path / "out") as sim:
        pass
    assert (tmp_path / "out" / "sim_server.out").read_text().startswith("sim_server: port 40001\n")
    assert (tmp_path / "out" / "sim_server.err").read_text() == "sim_server: a complaint\n"
    assert sim.log == str(tmp_path / "out" / "sim_server.out")


def test_the_temporary_output_goes_with_the_server(tmp_path):
    with SimServer(executable=fake(tmp_path, ANNOUNCE + SERVE)) as sim:
        folder = pathlib.Path(sim.log).parent
        assert folder.is_dir()
    assert not folder.exists()


def test_finding_the_program(tmp_path, monkeypatch):
    program = str(fake(tmp_path, SERVE))
    other = str(fake(tmp_path, SERVE, name="other"))
    monkeypatch.setenv("BRELA_SIM_SERVER", program)
    assert find_sim_server() == program
    assert find_sim_server(other) == other  # the argument wins

    monkeypatch.setenv("BRELA_SIM_SERVER", str(tmp_path / "nowhere"))
    with pytest.raises(FileNotFoundError, match=r"nowhere' \(BRELA_SIM_SERVER\)"):
        find_sim_server()
    with pytest.raises(FileNotFoundError, match=r"no program at '.*missing' \(executable=\)"):
        SimServer(executable=tmp_path / "missing")

    # without either: the source tree's build folders, then PATH
    import brela.sim_server as module

    monkeypatch.delenv("BRELA_SIM_SERVER")
    (tmp_path / "bin").mkdir()
    on_path = str(fake(tmp_path / "bin", SERVE, name="sim_server"))
    monkeypatch.setenv("PATH", str(tmp_path / "bin"))
    built = [tmp_path / "build-a" / "sim_server", pathlib.Path(other)]
    monkeypatch.setattr(module, "_source_tree_candidates", lambda: built)
    assert find_sim_server() == other
    built.pop()
    assert find_sim_server() == on_path


def test_not_found_anywhere_names_where_it_looked(tmp_path, monkeypatch):
    import brela.sim_server as module

    monkeypatch.delenv("BRELA_SIM_SERVER", raising=False)
    monkeypatch.setenv("PATH", str(tmp_path))
    monkeypatch.setattr(module, "_source_tree_candidates",
                        lambda: [tmp_path / "build" / "tools" / "sim_server" / "sim_server"])
    with pytest.raises(FileNotFoundError) as caught:
        find_sim_server()
    text = str(caught.value)
    assert "BRELA_SIM_SERVER unset" in text and "PATH" in text
    assert str(tmp_path / "build" / "tools" / "sim_server" / "sim_server") in text


@pytest.mark.skipif(not REAL.exists(), reason="tools/sim_server is not built in build/")
def test_the_real_stand_in_answers_on_its_announced_port():
    with SimServer(ROOT / "drills" / "shot_on_goal.toml", synch=True, seed=3,
                   players=False, executable=REAL) as sim:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp:
            udp.settimeout(10.0)
            udp.sendto(b"(hello)\0", (sim.host, sim.trainer_port))
            reply, _ = udp.recvfrom(4096)
        pid = sim.process.pid
    assert reply.rstrip(b"\0") == b"(error only_init_allowed_on_init_port)"
    assert gone(pid)


@pytest.mark.skipif(not REAL.exists(), reason="tools/sim_server is not built in build/")
def test_the_real_stand_in_with_players():
    with SimServer(synch=True, executable=REAL) as sim:
        assert sim.player_port is not None and sim.player_port != sim.trainer_port

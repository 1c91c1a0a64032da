"""The bundled stand-in simulator (tools/sim_server) as a context manager.

    with brela.SimServer(drill="drills/shot_on_goal.toml", synch=True, seed=3) as sim:
        run_trainer(host=sim.host, port=sim.trainer_port)

The stand-in picks free ports itself (--port 0, --player-port 0) and announces them on its
first lines of standard output; the server is ended when the block ends, whatever ends it.
"""

from __future__ import annotations

import os
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path
from typing import List, Optional

__all__ = ["SimServer", "SimServerError", "find_sim_server"]

_PORT_LINE = "sim_server: port "
_PLAYER_PORT_LINE = "sim_server: player port "
# How often the announcement is looked for while the server starts.
_POLL_SECONDS = 0.01


class SimServerError(RuntimeError):
    """The stand-in did not start: it exited, or did not announce its ports in time."""


def _source_tree_candidates() -> List[Path]:
    """Build folders of the source tree this package sits in (python/brela/ in the tree)."""
    root = Path(__file__).resolve().parents[2]
    build = root / "build"
    found = [build / "tools" / "sim_server" / "sim_server"]
    # Other build folders (build/test-gcc, build/campaign, ...), in a fixed order.
    found += sorted(build.glob("*/tools/sim_server/sim_server"))
    return found


def _is_program(path: Path) -> bool:
    return path.is_file() and os.access(path, os.X_OK)


def find_sim_server(executable=None) -> str:
    """The stand-in's path: executable if given, else $BRELA_SIM_SERVER, else the source
    tree's build folders, else sim_server on PATH. FileNotFoundError names where it looked."""
    if executable is not None:
        text = os.fspath(executable)
        path = Path(text) if os.sep in text else Path(shutil.which(text) or text)
        if not _is_program(path):
            raise FileNotFoundError(f"sim_server: no program at '{text}' (executable=)")
        return str(path)

    env = os.environ.get("BRELA_SIM_SERVER")
    if env:
        # A choice made by hand is not second-guessed: a wrong one is an error, not a fallback.
        if not _is_program(Path(env)):
            raise FileNotFoundError(f"sim_server: no program at '{env}' (BRELA_SIM_SERVER)")
        return env

    candidates = _source_tree_candidates()
    for path in candidates:
        if _is_program(path):
            return str(path)
    on_path = shutil.which("sim_server")
    if on_path:
        return on_path
    looked = ", ".join(str(p) for p in candidates[:1]) + (
        f" (and {len(candidates) - 1} other build folders)" if len(candidates) > 1 else ""
    )
    raise FileNotFoundError(
        "sim_server not found: no executable= given, BRELA_SIM_SERVER unset, "
        f"nothing at {looked}, none on PATH "
        "(build it: cmake --build build --target sim_server)"
    )


def _option_name(key: str) -> str:
    return "--" + key.replace("_", "-")


class SimServer:
    """Starts the stand-in simulator on free ports; ends it when the block ends.

    drill, synch, seed: its --drill, --synch and --seed; players: ask for the players' port too
    (--player-port 0) and read it (player_port is None without). Other keyword options go to
    the command line as --key value (key_with_underscores as --key-with-dashes), True as a
    bare switch, False and None not at all: SimServer(cycles=3000, left_team="Mine").

    executable: the program (else see find_sim_server); output_dir: where its standard output
    and error go (sim_server.out, sim_server.err); by default a temporary folder removed with
    the server. startup_timeout: seconds to wait for the announced ports; stop_timeout: seconds
    between the TERM signal and the KILL.

    Attributes while it runs: host, trainer_port, player_port, process (a subprocess.Popen),
    args (the command line), log (its standard output's file), error_log.
    """

    def __init__(
        self,
        drill=None,
        *,
        synch: bool = False,
        seed: Optional[int] = None,
        players: bool = True,
        executable=None,
        output_dir=None,
        startup_timeout: float = 10.0,
        stop_timeout: float = 5.0,
        **options,
    ):
        self.executable = find_sim_server(executable)
        args = [self.executable, "--port", "0"]
        if players:
            args += ["--player-port", "0"]
        if synch:
            args.append("--synch")
        if seed is not None:
            args += ["--seed", str(int(seed))]
        if drill is not None:
            args += ["--drill", os.fspath(drill)]
        for key, value in options.items():
            if value is None or value is False:
                continue
            if value is True:
                args.append(_option_name(key))
            else:
                args += [_option_name(key), os.fspath(value) if isinstance(value, os.PathLike)
                         else str(value)]
        self.args = args
        self.players = players
        self.startup_timeout = startup_timeout
        self.stop_timeout = stop_timeout
        self.host = "127.0.0.1"
        self.trainer_port: Optional[int] = None
        self.player_port: Optional[int] = None
        self.process: Optional[subprocess.Popen] = None
        self._output_dir = None if output_dir is None else Path(output_dir)
        self._temp_dir: Optional[str] = None
        self.log: Optional[str] = None
        self.error_log: Optional[str] = None

    # -- lifecycle --------------------------------------------------------------------------

    def start(self) -> "SimServer":
        """Starts the server and waits for its ports; SimServerError when it does not come up."""
        if self.process is not None:
            raise SimServerError("sim_server: already started")
        if self._output_dir is None:
            self._temp_dir = tempfile.mkdtemp(prefix="brela-sim-")
            folder = Path(self._temp_dir)
        else:
            folder = self._output_dir
            folder.mkdir(parents=True, exist_ok=True)
        self.log = str(folder / "sim_server.out")
        self.error_log = str(folder / "sim_server.err")
        try:
            # Files, not pipes: nobody has to keep reading them while the server runs.
            with open(self.log, "wb") as out, open(self.error_log, "wb") as err:
                self.process = subprocess.Popen(
                    self.args, stdin=subprocess.DEVNULL, stdout=out, stderr=err
                )
            self._wait_for_ports()
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self) -> Optional[int]:
        """Ends the server (TERM, then KILL after stop_timeout s) and waits for it; its exit
        status. Safe to call more than once."""
        status = None
        try:
            if self.process is not None:
                status = self._end(self.process)
        finally:
            if self._temp_dir is not None:
                shutil.rmtree(self._temp_dir, ignore_errors=True)
                self._temp_dir = None
                self.log = None
                self.error_log = None
        return status

    def _end(self, process: subprocess.Popen) -> int:
        if process.poll() is not None:
            return process.returncode
        try:
            process.send_signal(signal.SIGTERM)
            try:
                return process.wait(timeout=self.stop_timeout)
            except subprocess.TimeoutExpired:
                pass
        finally:
            # Also after an interrupt while waiting: no server outlives its block.
            if process.poll() is None:
                process.kill()
                process.wait()
        return process.returncode

    def __enter__(self) -> "SimServer":
        return self.start()

    def __exit__(self, *exc) -> None:
        self.stop()

    @property
    def returncode(self) -> Optional[int]:
        return None if self.process is None else self.process.returncode

    # -- the announcement -------------------------------------------------------------------

    def _wait_for_ports(self) -> None:
        assert self.process is not None
        deadline = time.monotonic() + self.startup_timeout
        while True:
            # Read before looking at the exit: a server that announced and then stopped at once
            # still announced.
            self._read_ports()
            if self.trainer_port is not None and (self.player_port is not None or not self.players):
                return
            status = self.process.poll()
            if status is not None:
                self._read_ports()
                if self.trainer_port is not None and (
                    self.player_port is not None or not self.players
                ):
                    return
                raise SimServerError(
                    f"sim_server exited with status {status} before announcing "
                    f"{self._missing()}: {self._last_error_line()}"
                )
            if time.monotonic() >= deadline:
                raise SimServerError(
                    f"sim_server did not announce {self._missing()} within "
                    f"{self.startup_timeout:g} s ({' '.join(self.args)})"
                )
            time.sleep(_POLL_SECONDS)

    def _missing(self) -> str:
        return "its port" if self.trainer_port is None else "its player port"

    def _read_ports(self) -> None:
        try:
            with open(self.log, "rb") as out:
                text = out.read().decode("utf-8", "replace")
        except OSError:
            return
        # Only whole lines: a number may still be on its way.
        for line in text.split("\n")[:-1]:
            line = line.rstrip("\r")
            if self.trainer_port is None and line.startswith(_PORT_LINE):
                self.trainer_port = _port_number(line[len(_PORT_LINE):], line)
            elif self.player_port is None and line.startswith(_PLAYER_PORT_LINE):
                self.player_port = _port_number(line[len(_PLAYER_PORT_LINE):], line)

    def _last_error_line(self) -> str:
        try:
            with open(self.error_log, "rb") as err:
                lines = err.read().decode("utf-8", "replace").splitlines()
        except OSError:
            lines = []
        lines = [line for line in lines if line.strip()]
        return lines[-1].strip() if lines else "(nothing on its standard error)"

    def __repr__(self) -> str:
        state = "not started" if self.process is None else (
            "running" if self.process.poll() is None else f"ended ({self.process.returncode})"
        )
        return (
            f"SimServer({state}, host={self.host}, trainer_port={self.trainer_port}, "
            f"player_port={self.player_port})"
        )


def _port_number(text: str, line: str) -> int:
    text = text.strip()
    if not text.isascii() or not text.isdigit() or not 0 < int(text) <= 65535:
        raise SimServerError(f"sim_server announced a port that is none: '{line}'")
    return int(text)

"""Drills from Python (brela._core): the file reader and its errors, a drill's parts built and
changed from Python, the lists that change the drill they belong to, check()."""

import copy
import pathlib

import numpy as np
import pytest

pytest.importorskip(
    "brela._core",
    reason="the compiled part is not built: cmake -DBRELA_BUILD_PYTHON=ON, then "
    "PYTHONPATH=build/python:python",
)

import brela  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
DRILLS = ROOT / "drills"


def test_a_drill_file_is_read_into_its_parts():
    d = brela.load_drill(DRILLS / "shot_on_goal.toml")
    assert d.name == "shot_on_goal"
    assert (d.recover, d.play_mode, d.start) == (True, "play_on", "at_once")
    shooter, keeper = d.players
    assert (shooter.player, shooter.goalie) == (brela.PlayerRef("l", 1), False)
    assert shooter.area.kind == "rectangle"
    assert (tuple(shooter.area.min), tuple(shooter.area.max)) == ((32.5, -12.0), (40.5, 12.0))
    assert shooter.facing.kind == "point" and shooter.facing.point == (52.5, 0.0)
    assert (keeper.player.side, keeper.player.unum, keeper.goalie) == ("r", 1, True)
    assert keeper.facing.kind == "ball"
    assert d.ball.at_player == ("l", 1) and d.ball.offset == (0.6, 0.0)
    assert (d.end.goal, d.end.captured, d.end.captured_side, d.end.captured_cycles) == (
        True, True, "r", 3)
    assert (d.end.out_of_bounds, d.end.time_limit, d.end.stopped) == (True, 100, True)
    assert d.needs_referee()
    d.check()

    every = sorted(DRILLS.glob("*.toml"))
    assert every
    for path in every:
        assert brela.load_drill(path).name == path.stem


@pytest.mark.parametrize(
    "text, line, column, rest",
    [
        ('name = "x"\n[setup]\nbogus = 1\n', 3, 1, "setup.bogus: unknown key"),
        ('name = "x"\n[[setup.players]]\nside = "left"\nunum = 12\nspot = [0.0, 0.0]\n'
         "[end]\ngoal = true\n", 4, 8, "setup.players[0].unum: 12 is outside 1..11"),
        ('name = "x"\n[setup\n', 2, 7, "not TOML: "),
        # a key the whole file lacks is placed at 1:1
        ('name = "x"\n[[setup.players]]\nside = "left"\nunum = 1\nspot = [0.0, 0.0]\n', 1, 1,
         "end: no end condition"),
    ],
)
def test_a_file_that_cannot_be_used_raises_the_readers_line(tmp_path, text, line, column, rest):
    # a folder with a colon in its name: the place is read after the path, not before
    folder = tmp_path / "a:b"
    folder.mkdir()
    path = folder / "x.toml"
    path.write_text(text)
    with pytest.raises(brela.DrillFileError) as caught:
        brela.load_drill(path)
    error = caught.value
    assert isinstance(error, ValueError)
    assert (error.file, error.line, error.column) == (str(path), line, column)
    assert str(error).startswith(f"{path}:{line}:{column}: {rest}")

    with pytest.raises(brela.DrillFileError) as from_text:
        brela.parse_drill(text, "mine.toml")
    assert (from_text.value.file, from_text.value.line) == ("mine.toml", line)


def test_a_file_that_cannot_be_read_has_no_place(tmp_path):
    missing = tmp_path / "missing.toml"
    with pytest.raises(brela.DrillFileError) as caught:
        brela.load_drill(missing)
    assert str(caught.value).startswith(f"{missing}: ")
    assert (caught.value.file, caught.value.line, caught.value.column) == (str(missing), None, None)


def shooting():
    """The README's drill, built in Python."""
    d = brela.Drill(name="shooting", recover=True)
    d.players.append(
        brela.PlayerPlacement(
            brela.PlayerRef("l", 1),
            brela.Area.rectangle((30, -10), (35, 10)),
            brela.Facing.towards_point((52.5, 0)),
        )
    )
    d.ball.at_player = ("l", 1)
    d.ball.offset = (0.6, 0)
    d.end.goal = True
    d.end.time_limit = 50
    return d


def test_a_drill_built_in_python_is_what_the_library_plays():
    d = shooting()
    d.check()
    assert d.players[0].area.kind == "rectangle" and d.players[0].area.max == (35, 10)
    assert d.ball.at_player.unum == 1 and d.end.time_limit == 50
    # keyword construction sets through the same conversions
    launch = brela.Launch(enabled=True, at_player=True, target_player=("l", 1), speed_min=1.5,
                          deviation_min=-10, deviation_max=10)
    assert (launch.target_player, launch.speed_min, launch.deviation_max) == (("l", 1), 1.5, 10)
    d.launch = launch
    d.check()
    with pytest.raises(TypeError, match="unexpected keyword argument 'speed'"):
        brela.Launch(speed=2)


def test_the_lists_change_the_drill_they_belong_to():
    d = shooting()
    players = d.players
    kept = d.players[0]  # a reference into the drill
    keeper = brela.PlayerPlacement(("r", 1), brela.Area.point((51.5, 0)), goalie=True)

    players.append(keeper)
    d.players.extend([brela.PlayerPlacement(("l", n), brela.Area.point((n, 0))) for n in (2, 3)])
    d.players.insert(1, brela.PlayerPlacement(("l", 4), brela.Area.circle((0, 0), 3)))
    assert [(p.player.side, p.player.unum) for p in d.players] == [
        ("l", 1), ("l", 4), ("r", 1), ("l", 2), ("l", 3)]

    # an item changed in place is changed in the drill, and a reference taken before the list
    # grew still reaches it
    d.players[2].goalie = False
    d.players[-1].area.center.x = 7.5
    kept.facing = brela.Facing.towards_ball()
    assert not d.players[2].goalie and d.players[4].area.center == (7.5, 0)
    assert d.players[0].facing.kind == "ball"

    popped = d.players.pop(1)
    del d.players[-1]
    d.players[2] = brela.PlayerPlacement(("r", 5), brela.Area.point((0, 0)))
    assert popped.player == ("l", 4)
    assert [p.player for p in d.players] == [("l", 1), ("r", 1), ("r", 5)]
    assert len(players) == 3

    d.players = [keeper]
    assert [p.player for p in d.players] == [("r", 1)] and d.players[0].goalie
    d.parking.append(brela.Parking("r", brela.Area.rectangle((40, -30), (50, 30))))
    assert d.parking[0].side == "r" and len(d.parking) == 1

    # a copy is a drill of its own
    other = copy.deepcopy(d)
    other.players.clear()
    assert len(d.players) == 1 and len(other.players) == 0

    with pytest.raises(IndexError):
        d.players[5]
    # the room that keeps references valid has an end, far beyond the 22 a drill may list
    with pytest.raises(ValueError, match="at most"):
        d.players.extend([keeper] * 100)
    assert len(d.players) == 1


@pytest.mark.parametrize(
    "change, reason",
    [
        (lambda d: setattr(d.end, "goal", False), "end: no end condition"),
        (lambda d: setattr(d.players[0], "player", ("l", 12)), "unum: 12 is outside 1..11"),
        (lambda d: d.players.append(brela.PlayerPlacement(("l", 1), brela.Area.point((0, 0)))),
         "left 1 is listed twice"),
        (lambda d: setattr(d.end, "captured", True), "captured needs the side"),
        (lambda d: setattr(d.end, "out_of_region", True), "a region needs"),
        (lambda d: setattr(d, "launch",
                           brela.Launch(enabled=True, at_player=True, target_player=("r", 4))),
         "right 4 is not a listed player"),
        (lambda d: setattr(d.players[0].area, "max", (35, 2000)), "1000"),
    ],
)
def test_check_refuses_what_the_reader_refuses(change, reason):
    d = shooting()
    d.end.time_limit = 0
    assert d.check() is None
    change(d)
    with pytest.raises(brela.DrillError, match=reason.replace("(", r"\(")) as caught:
        d.check()
    assert isinstance(caught.value, ValueError)


def test_values_convert_or_are_refused():
    ref = brela.PlayerRef("left", 3)
    assert (ref.side, ref.unum) == ("l", 3) and brela.PlayerRef(("right", None)).unum is None
    assert brela.PlayerRef().anyone() and brela.PlayerRef("r").any_of_side()
    with pytest.raises(ValueError, match="a side is"):
        brela.PlayerRef("middle", 1)
    with pytest.raises(TypeError):
        brela.PlayerRef("l", True)

    area = brela.Area()
    for point in [(1.5, -2), [1.5, -2], np.array([1.5, -2.0]), brela.Vector2D(1.5, -2)]:
        area.center = point
        assert (area.center.x, area.center.y) == (1.5, -2)
    for bad in ["ab", (1, 2, 3), 5]:
        with pytest.raises(TypeError):
            area.center = bad

    d = brela.Drill(name="x")
    d.play_mode = "kick_in_l"
    assert d.play_mode == "kick_in_l"
    d.play_mode = "none"
    assert d.play_mode is None
    with pytest.raises(ValueError, match="no play mode"):
        d.play_mode = "kick_in"
    with pytest.raises(ValueError):
        d.start = "later"

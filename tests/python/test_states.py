"""The state log reader: files numpy writes, files cut short, and a file of the C++ writer."""

import os
import re

import numpy as np
import pytest

from brela.states import STATE_DTYPE, StateLogError, read_states, split_episodes

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "..", "fixtures", "v13_match_start.log")


def _records(episodes):
    states = np.zeros(len(episodes), STATE_DTYPE)
    states["cycle"] = np.arange(100, 100 + len(episodes))
    states["episode"] = episodes
    states["mode"] = b"play_on"
    states["ball_pos"][:, 0] = np.linspace(-50.0, 50.0, len(episodes))
    states["players"]["side"][:, :11] = 1
    states["players"]["side"][:, 11:] = -1
    states["players"]["unum"] = np.tile(np.r_[1:12, 1:12], (len(episodes), 1))
    states["players"]["pos"][:, :, 0] = np.arange(22)
    # the last right player off the field
    states["players"]["side"][:, 21] = 0
    states["players"]["unum"][:, 21] = 0
    for name in ("pos", "vel", "body", "neck"):
        states["players"][name][:, 21] = np.nan
    return states


def _same(a, b):
    """Bit for bit: NaN slots compare equal too."""
    return a.dtype == b.dtype and a.shape == b.shape and a.tobytes() == b.tobytes()


def _save(path, states):
    np.save(path, states, allow_pickle=False)
    return path


def test_reads_what_numpy_writes(tmp_path):
    states = _records([0, 1, 1, 0, 2, 2, 2, 0])
    path = _save(tmp_path / "states.npy", states)
    read = read_states(path)
    assert read.dtype == STATE_DTYPE
    assert _same(read, states)
    assert _same(np.asarray(read_states(str(path), mmap=True)), states)

    episodes = split_episodes(read)
    assert list(episodes) == [1, 2]
    np.testing.assert_array_equal(episodes[1]["cycle"], [101, 102])
    np.testing.assert_array_equal(episodes[2]["cycle"], [104, 105, 106])


def test_a_file_cut_mid_record_reads_up_to_its_last_whole_record(tmp_path):
    states = _records([1, 1, 1, 2, 2])
    path = _save(tmp_path / "states.npy", states)
    size = os.path.getsize(path)
    with open(path, "r+b") as f:
        f.truncate(size - 2 * STATE_DTYPE.itemsize - STATE_DTYPE.itemsize // 2)
    with pytest.raises(ValueError):
        np.load(path)  # the header still counts five
    read = read_states(path)
    assert _same(read, states[:2])
    assert list(split_episodes(read)) == [1]

    # cut inside the first record: nothing to read, and no error
    with open(path, "r+b") as f:
        f.truncate(size - 5 * STATE_DTYPE.itemsize + 10)
    assert len(read_states(path)) == 0
    assert len(read_states(path, mmap=True)) == 0
    assert split_episodes(read_states(path)) == {}


def test_records_beyond_the_header_count_are_read(tmp_path):
    # a run killed after writing records, before rewriting the count
    states = _records([1, 1, 2, 2, 2])
    path = _save(tmp_path / "states.npy", states[:3])
    with open(path, "ab") as f:
        f.write(states[3:].tobytes())
    assert len(np.load(path)) == 3
    assert _same(read_states(path), states)


@pytest.mark.parametrize(
    "content",
    [b"", b"not numpy at all", b"\x93NUMPY\x01\x00\x10\x00{'descr': '<f8'", None],
    ids=["empty", "text", "cut header", "plain array"],
)
def test_not_a_state_log(tmp_path, content):
    path = tmp_path / "bad.npy"
    if content is None:
        np.save(path, np.zeros((3, 2)))
    else:
        path.write_bytes(content)
    with pytest.raises(StateLogError):
        read_states(path)


# The C++ writer's file, made by tests/state_log_writer.cpp (CTest runs it first and passes
# its path in BRELA_STATE_LOG_FROM_CPP).
def _views():
    views = []
    with open(FIXTURE) as f:
        for line in f:
            m = re.match(r"\(see_global (\d+) ", line)
            if m and int(m.group(1)) >= 28 and (not views or views[-1][0] != int(m.group(1))):
                views.append((int(m.group(1)), line))
    return views[:10]


def _numbers(text):
    return [float(v) for v in text.split()]


def test_reads_the_cpp_writers_file():
    path = os.environ.get("BRELA_STATE_LOG_FROM_CPP")
    if not path:
        pytest.skip("BRELA_STATE_LOG_FROM_CPP not set (CTest sets it)")
    states = read_states(path)
    loaded = np.load(path)  # the header's count is whole after a close
    assert loaded.dtype == STATE_DTYPE
    assert _same(loaded, states)

    views = _views()
    assert len(states) == len(views) == 10
    np.testing.assert_array_equal(states["cycle"], [c for c, _ in views])
    np.testing.assert_array_equal(states["stopped"], 0)
    np.testing.assert_array_equal(states["episode"], [0, 1, 1, 1, 0, 2, 2, 2, 0, 0])
    assert list(states["mode"][:3]) == [b"goal_kick_r", b"play_on", b"goal_kick_r"]
    assert {k: len(v) for k, v in split_episodes(states).items()} == {1: 3, 2: 3}

    players = states["players"]
    np.testing.assert_array_equal(players["side"][:, :11], 1)
    np.testing.assert_array_equal(players["side"][:, 11:], -1)
    np.testing.assert_array_equal(players["unum"], np.tile(np.r_[1:12, 1:12], (10, 1)))
    for record, (_, view) in zip(states, views):
        ball = _numbers(re.search(r"\(\(b\) ([^)]*)\)", view).group(1))
        np.testing.assert_allclose(record["ball_pos"], ball[:2], rtol=1e-12)
        np.testing.assert_allclose(record["ball_vel"], ball[2:], rtol=1e-12)
        right9 = _numbers(re.search(r'\(\(p "RightTeam" 9\) ([^)]*)\)', view).group(1))
        slot = record["players"][11 + 8]
        np.testing.assert_allclose(slot["pos"], right9[0:2], rtol=1e-12)
        np.testing.assert_allclose(slot["vel"], right9[2:4], rtol=1e-12)
        assert slot["body"] == pytest.approx(right9[4])
        assert slot["neck"] == pytest.approx(right9[5])

"""The Python reader of episode signals against the table the C++ reader is tested with."""

import os
import re

import pytest

from brela.episode_signal import EpisodeSignal, SignalError, parse_signal

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "episode_signals.tsv")
FIELDS = ("kind", "drill", "episode", "outcome", "side", "unum", "cycles")


def _unescape(text):
    def one(m):
        e = m.group(1)
        if e[0] == "x" and len(e) == 3:
            return chr(int(e[1:], 16))
        return {"t": "\t", "n": "\n"}.get(e, e)

    return re.sub(r"\\(x[0-9a-fA-F]{2}|.)", one, text)


def _cases():
    cases = []
    header = True
    with open(TABLE, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if header:
                header = False
                continue
            fields = line.split("\t")
            assert len(fields) == 9, "line %d: %d fields" % (number, len(fields))
            cases.append(pytest.param(_unescape(fields[0]), fields[1:8], id="line%d" % number))
    return cases


CASES = _cases()


def test_table_is_read():
    assert len(CASES) > 50
    assert sum(1 for c in CASES if c.values[1][0] != "refused") >= 8


def _columns(signal):
    return [
        "-" if getattr(signal, name) is None else str(getattr(signal, name)) for name in FIELDS
    ]


@pytest.mark.parametrize("text,expected", CASES)
def test_table(text, expected):
    if expected[0] == "refused":
        with pytest.raises(SignalError):
            parse_signal(text)
        with pytest.raises(ValueError):
            parse_signal(text.encode("latin-1"))
        return
    signal = parse_signal(text)
    assert _columns(signal) == expected
    assert parse_signal(text.encode("latin-1")) == signal


def test_fields_and_types():
    s = parse_signal('(hear 310 coach "(drill keep-away_2 episode 12345 end out_of_bounds r 11 37)")')
    assert s == EpisodeSignal("end", "keep-away_2", 12345, "out_of_bounds", "r", 11, 37)
    assert isinstance(s.episode, int) and isinstance(s.unum, int) and isinstance(s.cycles, int)
    assert s._fields == FIELDS
    s = parse_signal("(drill shot episode 1 launch)")
    assert (s.kind, s.outcome, s.side, s.unum, s.cycles) == ("launch", None, None, None, None)


@pytest.mark.parametrize("value", [None, 3, ["(drill d episode 1 setup)"]])
def test_not_a_text(value):
    with pytest.raises(SignalError):
        parse_signal(value)

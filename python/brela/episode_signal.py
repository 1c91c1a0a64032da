"""Episode signals as a player hears them.

The trainer says, when an episode is set up, when its ball is launched and when it ends::

    (drill NAME episode N setup)
    (drill NAME episode N launch)
    (drill NAME episode N end OUTCOME SIDE UNUM CYCLES)

and a player hears ``(hear CYCLE coach "(drill ...)")``: the only form a real server gives
a player for the trainer's say (an online coach speaks under another name, and the trainer
hears its own say from the referee; neither is read here). The reader is the twin of the C++
one (brela/drill/episode_signal.h) and takes exactly what it takes: both are checked against
tests/data/episode_signals.tsv.
"""

import re
from typing import NamedTuple, Optional

__all__ = ["EpisodeSignal", "SignalError", "parse_signal", "SIGNAL_MAX"]

#: the characters of a say text that reach the players (the server's say_coach_msg_size)
SIGNAL_MAX = 128

_INT_MAX = 2**31 - 1


class SignalError(ValueError):
    """A text that is not a whole episode signal."""


class EpisodeSignal(NamedTuple):
    kind: str  #: "setup", "launch" or "end"
    drill: str
    episode: int
    outcome: Optional[str] = None  #: the end's outcome name ("none" for an open episode)
    side: Optional[str] = None  #: "l" or "r"; None when the end names no side
    unum: Optional[int] = None  #: 1..11; None when the end names no player
    cycles: Optional[int] = None  #: the episode's length, at its end


# A name: printable ASCII but blanks, parentheses, '"', ':' and '=' (which cut, break or get
# the say refused).
_NAME = r"[!#-'*-9;<>-~]+"
_NUMBER = r"(?:0|[1-9][0-9]{0,%d})"
_SIGNAL = re.compile(
    r"\(drill (?P<drill>%s) episode (?P<episode>%s) (?:(?P<short>setup|launch)"
    r"|end (?P<outcome>%s) (?P<side>l|r|none) (?P<unum>none|[1-9]|1[01]) (?P<cycles>%s))\)"
    % (_NAME, _NUMBER % 9, _NAME, _NUMBER % 9)
)
_HEARD = re.compile(r'\(hear %s coach "(?P<text>[^"]*)"\)' % (_NUMBER % 9))


def _parse_text(text: str) -> EpisodeSignal:
    if len(text) > SIGNAL_MAX:
        raise SignalError("longer than the players ever hear: %d characters" % len(text))
    if not text.endswith(")"):
        # every signal ends with its parenthesis: without it the server cut the text
        raise SignalError("cut: no closing parenthesis: %r" % text)
    m = _SIGNAL.fullmatch(text)
    if not m:
        raise SignalError("not an episode signal: %r" % text)
    episode = int(m.group("episode"))
    if not 1 <= episode <= _INT_MAX:
        raise SignalError("episode out of range: %r" % text)
    if m.group("short"):
        return EpisodeSignal(m.group("short"), m.group("drill"), episode)
    side = m.group("side")
    unum = m.group("unum")
    if side == "none" and unum != "none":
        raise SignalError("a unum without a side: %r" % text)
    return EpisodeSignal(
        "end",
        m.group("drill"),
        episode,
        m.group("outcome"),
        None if side == "none" else side,
        None if unum == "none" else int(unum),
        int(m.group("cycles")),
    )


def parse_signal(text) -> EpisodeSignal:
    """The signal in a player's hear message or in the bare text ``(drill ...)``.

    Raises SignalError for anything but a whole signal exactly as the trainer writes it: a cut
    text, a missing or extra field, an unknown kind, a malformed number, an overlong text.
    Bytes are read as Latin-1 (anything beyond ASCII is refused anyway).
    """
    if isinstance(text, (bytes, bytearray)):
        text = bytes(text).decode("latin-1")
    if not isinstance(text, str):
        raise SignalError("not a text: %r" % (text,))
    if text.startswith("(hear "):
        m = _HEARD.fullmatch(text)
        if not m:
            raise SignalError("not the trainer's message as a player hears it: %r" % text)
        text = m.group("text")
    return _parse_text(text)

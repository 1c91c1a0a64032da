"""State logs (the trainer's --state-log): one record per cycle, in NumPy's .npy format.

Each record holds cycle, stopped, episode (0 between episodes), mode (the server's play-mode
name, bytes), ball_pos, ball_vel and players, 22 slots of (side, unum, pos, vel, body, neck):
slot k is the left player k + 1 for k < 11 and the right player k - 10 after; side is 1 for the
left and -1 for the right; a player not on the field has side 0, unum 0 and NaN numbers.

np.load reads a log up to its last flush; read_states reads it up to its last whole record, so
that a run that was killed loses no more than the record it was writing.
"""

import os

import numpy as np

__all__ = ["StateLogError", "read_states", "split_episodes", "STATE_DTYPE"]

PLAYER_DTYPE = np.dtype(
    [
        ("side", "i1"),
        ("unum", "i1"),
        ("pos", "<f8", (2,)),
        ("vel", "<f8", (2,)),
        ("body", "<f8"),
        ("neck", "<f8"),
    ]
)

#: the record the C++ writer (brela/drill/state_log.h) writes
STATE_DTYPE = np.dtype(
    [
        ("cycle", "<i4"),
        ("stopped", "<i4"),
        ("episode", "<i4"),
        ("mode", "S24"),
        ("ball_pos", "<f8", (2,)),
        ("ball_vel", "<f8", (2,)),
        ("players", PLAYER_DTYPE, (22,)),
    ]
)


class StateLogError(ValueError):
    """A file that is not a state log numpy can read."""


def read_states(path, mmap=False):
    """The records of a state log, as a structured array of the header's dtype.

    The count is taken from the file's size, not from the header: a file cut short reads up to
    its last whole record. With mmap=True the array maps the file instead of copying it.
    """
    path = os.fspath(path)
    with open(path, "rb") as f:
        try:
            version = np.lib.format.read_magic(f)
            if version == (1, 0):
                shape, fortran_order, dtype = np.lib.format.read_array_header_1_0(f)
            elif version == (2, 0):
                shape, fortran_order, dtype = np.lib.format.read_array_header_2_0(f)
            else:
                raise StateLogError("%s: .npy version %d.%d is not read here" % (path, *version))
        except StateLogError:
            raise
        except ValueError as e:
            raise StateLogError("%s: not a .npy file: %s" % (path, e)) from None
        if len(shape) != 1 or fortran_order or dtype.names is None:
            raise StateLogError("%s: not a list of records (shape %r)" % (path, shape))
        offset = f.tell()
        size = os.fstat(f.fileno()).st_size
    count = max(0, size - offset) // dtype.itemsize
    if mmap:
        if count == 0:
            return np.zeros(0, dtype)
        return np.memmap(path, dtype=dtype, mode="r", offset=offset, shape=(count,))
    return np.fromfile(path, dtype=dtype, count=count, offset=offset)


def split_episodes(states):
    """{episode number: its records}, in episode order; the records between episodes
    (episode 0) are left out. Each value is a view or copy of the records of that number."""
    episodes = np.asarray(states["episode"])
    return {int(n): states[episodes == n] for n in np.unique(episodes) if n != 0}

"""The exceptions of brela's compiled part, named after the C++ library's errors.

Plain Python, so that they can be caught (and documented) without the compiled module.
"""

from __future__ import annotations

import re
from typing import Optional

__all__ = ["DrillError", "DrillFileError", "TrainerError"]

# "FILE:LINE:COLUMN: what is wrong"; the reader writes "FILE: what" when no place fits
_PLACE = re.compile(r"(\d+):(\d+): ")


class DrillError(ValueError):
    """A drill that cannot be played: str() is what is wrong (Drill.check())."""


class DrillFileError(ValueError):
    """A drill file that cannot be used: str() is the reader's line,
    "FILE:LINE:COLUMN: key: what is wrong", with file, line and column as attributes
    (line and column None when the reader named no place, as for a file that cannot be read).
    """

    def __init__(self, message: str, file: Optional[str] = None):
        super().__init__(message)
        self.file = file
        self.line: Optional[int] = None
        self.column: Optional[int] = None
        rest = None
        if file is not None and message.startswith(file + ":"):
            rest = message[len(file) + 1:]
        else:
            # a path of unknown spelling: the last FILE:LINE:COLUMN: form in front
            found = re.match(r"(.*?):(\d+):(\d+): ", message)
            if found:
                self.file = found.group(1) if self.file is None else self.file
                rest = message[len(found.group(1)) + 1:]
        if rest is not None:
            place = _PLACE.match(rest)
            if place:
                self.line = int(place.group(1))
                self.column = int(place.group(2))


class TrainerError(RuntimeError):
    """A run that found no session (no server, a refused registration, a host that cannot be
    reached) or that its options refused: str() is the program's error line for it, status the
    exit status sample_trainer would have ended with (2: no session, 1: options)."""

    def __init__(self, message: str, status: int):
        super().__init__(message)
        self.status = status

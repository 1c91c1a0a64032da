"""brela's Python side: the trainer's logs read back as pandas DataFrames and summed up as the
trainer sums them up, the set-ups drawn on the field, episode signals parsed, and the bundled
stand-in simulator started and ended from a `with` block; with the compiled part, brela._core,
drills built and read (Drill, load_drill) and trainers written in Python (DrillTrainer,
TrainerAgent).

The pure part runs on numpy, pandas and matplotlib alone. The compiled part is built by
`pip install ./python` (into the package's own folder) or by the CMake option
-DBRELA_BUILD_PYTHON=ON (into build/python/brela/, found with PYTHONPATH=build/python:python);
without it the names that need it raise ImportError saying so.
"""

import importlib as _importlib
import pkgutil as _pkgutil

# The compiled part may sit in another brela folder on sys.path than this one: the build tree's
# build/python/brela next to the source tree's python/brela.
__path__ = _pkgutil.extend_path(__path__, __name__)

from .episode_signal import EpisodeSignal, SignalError, parse_signal
from .sim_server import SimServer, SimServerError, find_sim_server
from .states import read_states, split_episodes
from .errors import DrillError, DrillFileError, TrainerError

# The names of the compiled part, and of the modules built on it.
_CORE_NAMES = (
    "Area",
    "Ball",
    "BallPlacement",
    "ConditionContext",
    "Drill",
    "DrillTrainer",
    "EndConditions",
    "Episode",
    "Facing",
    "Launch",
    "Parking",
    "Player",
    "PlayerPlacement",
    "PlayerRef",
    "Point",
    "Results",
    "TrainerAgent",
    "Vector2D",
    "World",
    "load_drill",
    "parse_drill",
    "seed_random",
)

try:
    # by name: "from . import _core" would report a missing module as a circular import
    _core = _importlib.import_module("._core", __name__)
except ImportError as _error:  # not built, or built for another Python
    _core = None
    _core_error = _error
else:
    from ._core import (
        Area,
        Ball,
        BallPlacement,
        ConditionContext,
        Drill,
        DrillTrainer,
        EndConditions,
        Episode,
        Facing,
        Launch,
        Parking,
        Player,
        PlayerPlacement,
        PlayerRef,
        Point,
        TrainerAgent,
        Vector2D,
        World,
        seed_random,
    )
    from .trainer import Results, load_drill, parse_drill

# The CMake project's version (CMakeLists.txt).
__version__ = "0.1.0"


__all__ = list(_CORE_NAMES) + [
    "DrillError",
    "DrillFileError",
    "TrainerError",
    "EpisodeLogError",
    "EpisodeSignal",
    "SetupLogError",
    "SignalError",
    "SimServer",
    "SimServerError",
    "Summary",
    "__version__",
    "find_sim_server",
    "parse_signal",
    "plot_setups",
    "quantile",
    "read_episodes",
    "read_setups",
    "read_states",
    "split_episodes",
    "summarize",
    "wilson_interval",
]


# The names of the modules on pandas, imported on first use: a trainer or a player that never
# reads a log starts without pandas (a third of a second). brela.plot so too, as
# `python3 -m brela.plot` would otherwise find it imported already and run a second copy.
_LAZY_NAMES = {
    "EpisodeLogError": "results",
    "Summary": "results",
    "quantile": "results",
    "read_episodes": "results",
    "summarize": "results",
    "wilson_interval": "results",
    "SetupLogError": "setups",
    "read_setups": "setups",
    "plot_setups": "plot",
}


def __getattr__(name):
    if name in _LAZY_NAMES:
        value = getattr(_importlib.import_module("." + _LAZY_NAMES[name], __name__), name)
        globals()[name] = value
        return value
    if name in _CORE_NAMES:
        raise ImportError(
            f"brela.{name} needs the compiled part brela._core, which did not import "
            f"({_core_error}): install the package (pip install ./python) or build it with "
            "cmake -DBRELA_BUILD_PYTHON=ON and PYTHONPATH=build/python:python"
        )
    raise AttributeError(f"module 'brela' has no attribute '{name}'")

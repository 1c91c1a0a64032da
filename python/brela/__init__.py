"""brela's Python side: the trainer's logs read back as pandas DataFrames and summed up as the
trainer sums them up, the set-ups drawn on the field, episode signals parsed, and the bundled
stand-in simulator started and ended from a `with` block.

Pure Python on numpy, pandas and matplotlib; a compiled part, brela._core, is optional and
imported only by the modules that use it.
"""

from .episode_signal import EpisodeSignal, SignalError, parse_signal
from .results import EpisodeLogError, Summary, quantile, read_episodes, summarize, wilson_interval
from .setups import SetupLogError, read_setups
from .sim_server import SimServer, SimServerError, find_sim_server
from .states import read_states, split_episodes

# The CMake project's version (CMakeLists.txt).
__version__ = "0.1.0"


__all__ = [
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


def __getattr__(name):
    # brela.plot is imported on first use: `python3 -m brela.plot` would otherwise find it
    # imported already by the package and run a second copy.
    if name == "plot_setups":
        from .plot import plot_setups

        return plot_setups
    raise AttributeError(f"module 'brela' has no attribute '{name}'")

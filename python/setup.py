"""Builds brela._core, the compiled part of the package, from a checkout of the repository:
the extension compiles the C++ library's sources (brela/ beside this folder) together with the
bindings (src/). setuptools and pybind11 come from Debian; pip builds this folder in place, so
the library is found beside it (BRELA_SOURCE_DIR names another checkout's root).

    python3 -m venv --system-site-packages ENV
    ENV/bin/pip install --no-build-isolation ./python

BRELA_BUILD_JOBS sets the compile jobs (default 2).
"""

import os
import sys
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

HERE = Path(__file__).resolve().parent


def library_root() -> Path:
    named = os.environ.get("BRELA_SOURCE_DIR")
    candidates = [Path(named)] if named else [HERE.parent]
    for root in candidates:
        if (root / "brela" / "drill" / "drill.h").is_file():
            return root.resolve()
    where = "BRELA_SOURCE_DIR" if named else "the folder above python/"
    sys.exit(
        f"setup.py: no library sources (brela/drill/drill.h) in {candidates[0]} ({where}): "
        "the package builds from a checkout of the repository; set BRELA_SOURCE_DIR to its root"
    )


ROOT = library_root()
# setup() takes paths relative to this folder only; the library's sources join at build time
BINDINGS = sorted(f"src/{p.name}" for p in (HERE / "src").glob("*.cpp"))
LIBRARY = sorted(str(p) for p in (ROOT / "brela").rglob("*.cpp"))


class BuildWithLibrary(build_ext):
    def build_extensions(self):
        for extension in self.extensions:
            extension.sources = extension.sources + LIBRARY
        super().build_extensions()


ParallelCompile("BRELA_BUILD_JOBS", default=2).install()

setup(
    ext_modules=[
        Pybind11Extension(
            "brela._core",
            BINDINGS,
            include_dirs=[str(ROOT)],
            # toml++ (Debian's libtomlplusplus-dev) header-only and without exceptions, as the
            # CMake build compiles the drill file reader; the other sources do not include it
            define_macros=[
                ("TOML_HEADER_ONLY", "1"),
                ("TOML_EXCEPTIONS", "0"),
                ("TOML_ENABLE_FORMATTERS", "0"),
            ],
            libraries=["z"],
            cxx_std=17,
        )
    ],
    cmdclass={"build_ext": BuildWithLibrary},
)

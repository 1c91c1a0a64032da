# Puts the repository's python/ folder first on the path, so that the tests use this tree's brela.
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "python"))

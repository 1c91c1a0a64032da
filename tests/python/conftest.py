# Puts the repository's python/ folder first on the path, so that the tests use this tree's brela.
# Its compiled part comes from PYTHONPATH (PYTHONPATH=build/python:python), or else from the
# default build folder's build/python when there is one: brela/__init__.py looks in every brela
# folder on the path.
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "python"))
if (ROOT / "build" / "python" / "brela").is_dir():
    sys.path.append(str(ROOT / "build" / "python"))

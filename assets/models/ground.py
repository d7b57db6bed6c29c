"""The ground's textures: a 14 m stretch of street (kerbs, gutters, edge lines, dashed centre
line, wheel tracks, cracks), a crossing's square with zebra crossings, 3 m of paving, and the
farmland round the city.

  blender -b --factory-startup -P ground.py -- OUT_DIR    (or plain python3 with numpy)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import texgen  # noqa: E402

argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else sys.argv[1:]
out = argv[0] if argv else "."
os.makedirs(out, exist_ok=True)
texgen.write_png(os.path.join(out, "asphalt_street.png"), texgen.street())
texgen.write_png(os.path.join(out, "asphalt_crossing.png"), texgen.crossing())
texgen.write_png(os.path.join(out, "paving.png"), texgen.paving())
texgen.write_png(os.path.join(out, "fields.png"), texgen.fields())

"""The ground's textures: a 14 m stretch of street (kerbs, gutters, edge lines, dashed centre
line, wheel tracks, cracks), a crossing's square with zebra crossings, 3 m of paving (each with
a normal map of its relief), and the farmland round the city, green and under snow.

  blender -b --factory-startup -P ground.py -- OUT_DIR    (or plain python3 with numpy)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import texgen  # noqa: E402

argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else sys.argv[1:]
out = argv[0] if argv else "."
os.makedirs(out, exist_ok=True)
# Each ground texture with its relief beside it (NAME_normal.png, at half its size: the window's
# memory is tight), which the window's lighting reads; the farmland is only ever seen from far
# off and has none.
for name, image, strength, grain in (("asphalt_street", texgen.street(), 6.0, 0.08),
                                     ("asphalt_crossing", texgen.crossing(), 6.0, 0.08),
                                     ("paving", texgen.paving(), 5.0, 0.03)):
    texgen.write_png(os.path.join(out, name + ".png"), image)
    relief = texgen.halved(texgen.normal_map(image, strength, grain))
    texgen.write_png(os.path.join(out, name + "_normal.png"), relief)
texgen.write_png(os.path.join(out, "fields.png"), texgen.fields())
texgen.write_png(os.path.join(out, "fields_snow.png"), texgen.fields(snow=True))

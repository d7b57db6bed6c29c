"""Street furniture and the garage hall.

  blender -b --factory-startup -P props.py -- OUT_DIR

tree, bench, bin, sign (a one-way sign on a post), garage_hall (the menu garage's hall for
the six trucks: floor with painted bays, three walls with a window band, roof trusses, roof
lights and workshop things; open towards +Z, 70 m wide, 27 m deep, 9 m high).

The tree, the bench and the bin, of which the streets show many, also come as coarse copies
for the distance (NAME_lod1.glb, and for the tree NAME_lod2.glb): fewer facets, no bevels,
slats in one board. The tree's first copy keeps its outline and casts its shadow.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kit  # noqa: E402


def tree(out, lod=0):
    kit.clear()
    kit._materials.clear()
    bark = kit.mat("Bark", (0.32, 0.22, 0.14), rough=0.95)
    leaves = kit.mat("Leaves", (0.22, 0.45, 0.2), rough=0.9)
    dark = kit.mat("LeavesDark", (0.16, 0.36, 0.16), rough=0.9)
    if lod == 2:  # one crown where the three were
        kit.cylinder((0, 1.3, 0), 0.16, 2.6, "y", bark, verts=4)
        kit.sphere((0, 3.3, 0), 1.7, leaves, segments=6, rings=4)
        kit.box((0, 0.04, 0), (1.2, 0.08, 1.2), kit.mat("Grate", (0.2, 0.2, 0.21)), bevel=0)
        return kit.export(kit.lod_path(out, "tree", 2), kit.lod_extras(1.0, shadow=False))
    coarse = lod == 1
    kit.cylinder((0, 1.3, 0), 0.16, 2.6, "y", bark, verts=6 if coarse else 8)
    kit.sphere((0, 3.4, 0), 1.5, leaves, segments=7 if coarse else 10, rings=5 if coarse else 7)
    kit.sphere((0.7, 2.9, 0.4), 0.9, dark, segments=6 if coarse else 8, rings=4 if coarse else 6)
    kit.sphere((-0.6, 3.0, -0.5), 1.0, dark, segments=6 if coarse else 8,
               rings=4 if coarse else 6)
    kit.box((0, 0.04, 0), (1.2, 0.08, 1.2), kit.mat("Grate", (0.2, 0.2, 0.21)), bevel=0)
    # Seven facets round the crown stray 0.15 m from its ten: the same outline for a shadow.
    kit.export(kit.lod_path(out, "tree", lod), kit.lod_extras(0.15, shadow=True) if lod else None)


def bench(out, lod=0):
    kit.clear()
    kit._materials.clear()
    kit.bevels(lod == 0)
    wood = kit.mat("Wood", (0.55, 0.36, 0.2), rough=0.8)
    iron = kit.mat("Iron", (0.14, 0.15, 0.16), rough=0.5, metal=0.7)
    if lod:  # the slats as one seat board and one back board
        kit.box((0, 0.45, 0), (1.8, 0.05, 0.42), wood)
        kit.box((0, 0.73, -0.28), (1.8, 0.28, 0.04), wood)
    else:
        for i in range(3):
            kit.box((0, 0.45, -0.15 + i * 0.15), (1.8, 0.05, 0.12), wood, bevel=0.01)
        for i in range(2):
            kit.box((0, 0.65 + i * 0.16, -0.28), (1.8, 0.12, 0.04), wood, bevel=0.01)
    for x in (-0.75, 0.75):
        kit.box((x, 0.22, 0), (0.06, 0.44, 0.45), iron, bevel=0)
        kit.box((x, 0.6, -0.28), (0.06, 0.4, 0.05), iron, bevel=0)
    # The gaps between the slats are 3-4 cm, but lines along the whole bench.
    kit.export(kit.lod_path(out, "bench", lod), kit.lod_extras(0.08, shadow=True) if lod else None)


def bin_(out, lod=0):
    kit.clear()
    kit._materials.clear()
    green = kit.mat("BinGreen", (0.15, 0.35, 0.22), rough=0.5, metal=0.3)
    iron = kit.mat("Iron", (0.14, 0.15, 0.16), rough=0.5, metal=0.7)
    kit.cylinder((0, 0.5, 0), 0.3, 0.9, "y", green, verts=8 if lod else 14)
    kit.cylinder((0, 0.97, 0), 0.33, 0.06, "y", iron, verts=8 if lod else 14)
    if not lod:
        kit.cylinder((0, 0.02, 0), 0.1, 0.04, "y", iron, verts=8)
    # Eight facets stray 2.3 cm from the round; the foot is 4 cm high.
    kit.export(kit.lod_path(out, "bin", lod), kit.lod_extras(0.04, shadow=True) if lod else None)


def sign(out):
    kit.clear()
    kit._materials.clear()
    iron = kit.mat("Iron", (0.5, 0.52, 0.55), rough=0.4, metal=0.8)
    blue = kit.mat("SignBlue", (0.1, 0.3, 0.75), rough=0.4)
    white = kit.mat("SignWhite", (0.95, 0.95, 0.95), rough=0.4)
    kit.cylinder((0, 1.3, 0), 0.05, 2.6, "y", iron, verts=8)
    kit.box((0, 2.6, 0.06), (0.8, 0.8, 0.04), blue, bevel=0.01)
    kit.box((0, 2.6, 0.085), (0.5, 0.12, 0.01), white, bevel=0)
    kit.box((0.2, 2.6, 0.085), (0.12, 0.3, 0.01), white, bevel=0)
    kit.export(os.path.join(out, "sign.glb"))


def garage_hall(out):
    """The menu garage's hall for the row of six trucks, 10 m apart: 70 m wide, 27 m deep and
    9 m high, its origin in the middle of the floor, open towards +Z. The lamps over the bays
    are the game's own (they glow at night), so the ceiling carries only their rails."""
    kit.clear()
    kit._materials.clear()
    floor = kit.mat("Concrete", (0.36, 0.37, 0.39), rough=0.7)
    bay = kit.mat("BayFloor", (0.44, 0.46, 0.48), rough=0.5)
    wall = kit.mat("HallWall", (0.68, 0.7, 0.73), rough=0.8)
    wall_low = kit.mat("HallWallBase", (0.2, 0.33, 0.5), rough=0.7)
    steel = kit.mat("Steel", (0.26, 0.28, 0.32), rough=0.4, metal=0.8)
    stripe = kit.mat("Stripe", (0.93, 0.72, 0.1), rough=0.6)
    dark = kit.mat("HazardBlack", (0.06, 0.06, 0.07), rough=0.6)
    roof_light = kit.mat("RoofLight", (0.8, 0.86, 0.92), rough=0.2)
    red = kit.mat("CabinetRed", (0.62, 0.1, 0.08), rough=0.4, metal=0.3)
    blue = kit.mat("DrumBlue", (0.1, 0.28, 0.6), rough=0.4, metal=0.3)
    tyre = kit.mat("Tyre", (0.05, 0.05, 0.06), rough=0.9)
    wood = kit.mat("Bench", (0.5, 0.34, 0.2), rough=0.8)
    w, d, h = 70.0, 27.0, 9.0
    back, front = -d / 2, d / 2
    bays = [-25 + 10 * i for i in range(6)]
    bay_z = -3.5  # the trucks stand 2.5 m in front of the floor's middle
    kit.box((0, -0.05, 0), (w, 0.1, d), floor, bevel=0)
    for x in bays:
        kit.box((x, 0.004, bay_z), (9.4, 0.01, 14), bay, bevel=0)
    for i in range(7):
        kit.box((-30 + 10 * i, 0.01, bay_z), (0.25, 0.02, 14), stripe, bevel=0)
    # A walkway along the back wall, marked off in hazard stripes.
    kit.box((0, 0.01, back + 2.6), (w - 1, 0.02, 0.2), stripe, bevel=0)
    for i in range(70):
        kit.box((-34.5 + i, 0.012, back + 2.6), (0.5, 0.02, 0.2), dark, bevel=0)

    # The back wall: a blue base, a band of windows onto the sky between mullions, a top band.
    kit.box((0, 2.75, back), (w, 5.5, 0.5), wall_low, bevel=0)
    kit.box((0, 1.0, back + 0.27), (w, 0.25, 0.04), stripe, bevel=0)
    kit.box((0, 8.4, back), (w, 1.2, 0.5), wall, bevel=0)
    for i in range(18):
        kit.box((-34 + 4 * i, 6.65, back), (0.35, 2.3, 0.4), steel, bevel=0)
    kit.box((0, 5.55, back + 0.3), (w, 0.12, 0.2), steel, bevel=0)  # the sill
    # Side walls with their columns and the safety band.
    for x in (-w / 2, w / 2):
        inward = -1 if x > 0 else 1
        kit.box((x, h / 2, 0), (0.5, h, d), wall, bevel=0)
        kit.box((x + inward * 0.27, 1.0, 0), (0.04, 0.25, d), stripe, bevel=0)
        for z in range(-12, 14, 5):
            kit.box((x + inward * 0.35, h / 2, z), (0.35, h, 0.4), steel, bevel=0)
    # The open front: corner columns and the door header.
    for x in (-w / 2 + 0.6, w / 2 - 0.6):
        kit.box((x, h / 2, front - 0.3), (1.0, h, 0.6), steel, bevel=0)
    kit.box((0, h - 0.9, front - 0.3), (w, 1.8, 0.5), wall, bevel=0)
    # The roof: a deck with a roof light over every bay, trusses between the bays, purlins.
    kit.box((0, h + 0.15, 0), (w + 0.4, 0.3, d + 0.4), steel, bevel=0)
    for x in bays:
        kit.box((x, h - 0.02, bay_z), (3.0, 0.04, 10), roof_light, bevel=0)
    for i in range(7):
        x = -30 + 10 * i
        kit.box((x, h - 0.15, 0), (0.3, 0.3, d), steel, bevel=0)  # top chord
        kit.box((x, h - 1.3, 0), (0.25, 0.25, d), steel, bevel=0)  # bottom chord
        for k in range(9):
            z = back + 1.5 + k * 3
            tilt = math.atan2(1.15, 3.0) * (1 if k % 2 else -1)
            web = kit.box((x, h - 0.72, z), (0.12, 0.12, 3.2), steel, bevel=0)
            web.rotation_euler = (tilt, 0, 0)
    for z in (back + 4, -4, 4, front - 4):
        kit.box((0, h - 0.45, z), (w, 0.18, 0.18), steel, bevel=0)
    for x in bays:  # the rails the game's lamps hang from
        kit.box((x, h - 0.75, 0), (0.08, 1.5, 0.08), steel, bevel=0)

    # Workshop things along the back wall, between the bays.
    for i, x in enumerate(bays[:-1]):
        mid = x + 5
        kit.box((mid - 1.2, 0.9, back + 0.7), (1.4, 1.8, 0.6), red, bevel=0.02)
        for k in range(4):
            kit.box((mid - 1.2, 0.3 + k * 0.42, back + 1.01), (1.3, 0.03, 0.02), steel, bevel=0)
        if i % 2 == 0:
            for k in range(4):
                kit.cylinder((mid + 1.0, 0.16 + k * 0.3, back + 1.0), 0.5, 0.28, "y", tyre,
                             verts=16, bevel=0.05)
        else:
            for k, dx in enumerate((0.5, 1.2, 1.9)):
                kit.cylinder((mid + dx, 0.45, back + 0.8), 0.3, 0.9, "y", blue if k != 1 else red,
                             verts=12)
    for x in (-w / 2 + 2.5, w / 2 - 2.5):
        kit.box((x, 0.45, -2), (0.9, 0.9, 3.0), wood, bevel=0.02)  # work benches
        kit.box((x, 0.92, -2), (0.95, 0.05, 3.1), steel, bevel=0)
    kit.export(os.path.join(out, "garage_hall.glb"))


out = kit.out_dir()
for lod in (0, 1, 2):
    tree(out, lod)
for lod in (0, 1):
    bench(out, lod)
    bin_(out, lod)
sign(out)
garage_hall(out)

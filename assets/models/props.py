"""Street furniture and the garage hall.

  blender -b --factory-startup -P props.py -- OUT_DIR

tree, bench, bin, sign (a one-way sign on a post), garage_hall (the menu garage's hall: a
floor, three walls with a roller door frame, roof trusses and strip lamps; open towards +Z,
20 m wide, 24 m deep, 8 m high).
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kit  # noqa: E402


def tree(out):
    kit.clear()
    kit._materials.clear()
    bark = kit.mat("Bark", (0.32, 0.22, 0.14), rough=0.95)
    leaves = kit.mat("Leaves", (0.22, 0.45, 0.2), rough=0.9)
    dark = kit.mat("LeavesDark", (0.16, 0.36, 0.16), rough=0.9)
    kit.cylinder((0, 1.3, 0), 0.16, 2.6, "y", bark, verts=8)
    kit.sphere((0, 3.4, 0), 1.5, leaves, segments=10, rings=7)
    kit.sphere((0.7, 2.9, 0.4), 0.9, dark, segments=8, rings=6)
    kit.sphere((-0.6, 3.0, -0.5), 1.0, dark, segments=8, rings=6)
    kit.box((0, 0.04, 0), (1.2, 0.08, 1.2), kit.mat("Grate", (0.2, 0.2, 0.21)), bevel=0)
    kit.export(os.path.join(out, "tree.glb"))


def bench(out):
    kit.clear()
    kit._materials.clear()
    wood = kit.mat("Wood", (0.55, 0.36, 0.2), rough=0.8)
    iron = kit.mat("Iron", (0.14, 0.15, 0.16), rough=0.5, metal=0.7)
    for i in range(3):
        kit.box((0, 0.45, -0.15 + i * 0.15), (1.8, 0.05, 0.12), wood, bevel=0.01)
    for i in range(2):
        kit.box((0, 0.65 + i * 0.16, -0.28), (1.8, 0.12, 0.04), wood, bevel=0.01)
    for x in (-0.75, 0.75):
        kit.box((x, 0.22, 0), (0.06, 0.44, 0.45), iron, bevel=0)
        kit.box((x, 0.6, -0.28), (0.06, 0.4, 0.05), iron, bevel=0)
    kit.export(os.path.join(out, "bench.glb"))


def bin_(out):
    kit.clear()
    kit._materials.clear()
    green = kit.mat("BinGreen", (0.15, 0.35, 0.22), rough=0.5, metal=0.3)
    iron = kit.mat("Iron", (0.14, 0.15, 0.16), rough=0.5, metal=0.7)
    kit.cylinder((0, 0.5, 0), 0.3, 0.9, "y", green, verts=14)
    kit.cylinder((0, 0.97, 0), 0.33, 0.06, "y", iron, verts=14)
    kit.cylinder((0, 0.02, 0), 0.1, 0.04, "y", iron, verts=8)
    kit.export(os.path.join(out, "bin.glb"))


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
    kit.clear()
    kit._materials.clear()
    floor = kit.mat("Concrete", (0.42, 0.43, 0.45), rough=0.7)
    wall = kit.mat("HallWall", (0.7, 0.72, 0.75), rough=0.8)
    steel = kit.mat("Steel", (0.3, 0.32, 0.36), rough=0.4, metal=0.8)
    stripe = kit.mat("Stripe", (0.95, 0.75, 0.1), rough=0.6)
    lamp = kit.mat("StripLamp", (1.0, 0.98, 0.92), rough=0.2)
    w, d, h = 20.0, 24.0, 8.0
    kit.box((0, -0.05, 0), (w, 0.1, d), floor, bevel=0)
    for x in (-4, 4):  # parking bay lines
        kit.box((x, 0.005, 0), (0.15, 0.01, d * 0.7), stripe, bevel=0)
    kit.box((0, h / 2, -d / 2), (w, h, 0.3), wall, bevel=0)
    for x in (-w / 2, w / 2):
        kit.box((x, h / 2, 0), (0.3, h, d), wall, bevel=0)
        for z in range(-10, 12, 4):
            kit.box((x * 0.97, h / 2, z), (0.3, h, 0.35), steel, bevel=0)
    kit.box((0, h + 0.1, 0), (w + 0.4, 0.2, d + 0.4), steel, bevel=0)
    for z in range(-10, 12, 4):
        kit.box((0, h - 0.4, z), (w, 0.3, 0.25), steel, bevel=0)
        kit.box((0, h - 0.7, z), (6, 0.08, 0.3), lamp, bevel=0)
    kit.box((0, h - 1.0, d / 2), (w, 2.0, 0.3), wall, bevel=0)  # door lintel
    kit.export(os.path.join(out, "garage_hall.glb"))


out = kit.out_dir()
tree(out)
bench(out)
bin_(out)
sign(out)
garage_hall(out)

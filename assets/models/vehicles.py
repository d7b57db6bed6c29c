"""Trucks, trailers and traffic cars.

  blender -b --factory-startup -P vehicles.py -- OUT_DIR

Six trucks share one frame and wheel layout (the game's wheels and cameras are placed for it)
and differ in cab, roof, grille, tanks and stacks; three trailers (box, tanker, flatbed); four
traffic cars (saloon, hatchback, van, taxi). Bodies are "Paint" materials: the game colours them.

Each also comes as a coarse copy for the distance (NAME_lod1.glb): no bevels, wheels of fewer
facets with only the rim's disc, fewer facets on tanks and stacks, and no small parts (grille
bars, door handles, mirror arms, the cars' mirrors). It keeps the outline, the paint and the
lamps, and casts the shadow.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kit  # noqa: E402


def common():
    return dict(
        paint=kit.mat("Paint", (1, 1, 1), rough=0.35, metal=0.2),
        dark=kit.mat("Frame", (0.11, 0.11, 0.12), rough=0.8),
        glass=kit.mat("Glass", (0.12, 0.17, 0.22), rough=0.1, metal=0.3),
        chrome=kit.mat("Chrome", (0.78, 0.79, 0.82), rough=0.15, metal=1.0),
        lamp=kit.mat("Lamp", (1.0, 0.97, 0.86), rough=0.2),
        amber=kit.mat("Amber", (1.0, 0.6, 0.1), rough=0.3),
        red=kit.mat("TailLamp", (0.85, 0.05, 0.05), rough=0.3),
        tyre=kit.mat("Tyre", (0.06, 0.06, 0.065), rough=0.95),
        rim=kit.mat("Rim", (0.72, 0.73, 0.76), rough=0.25, metal=1.0),
        hub=kit.mat("Hub", (0.3, 0.3, 0.32), rough=0.5, metal=0.6),
        grille=kit.mat("Grille", (0.05, 0.05, 0.06), rough=0.6),
    )


TRUCKS = [
    # nose: bonnet length ahead of the cab; roof: sleeper height; stacks, round tanks, visor
    dict(name="truck0", nose=1.3, roof=0.5, stacks=2, round_tanks=True, visor=True, grille=1.6),
    dict(name="truck1", nose=0.0, roof=0.7, stacks=1, round_tanks=False, visor=False, grille=1.2),
    dict(name="truck2", nose=1.5, roof=0.0, stacks=2, round_tanks=True, visor=False, grille=1.8),
    dict(name="truck3", nose=0.0, roof=0.35, stacks=0, round_tanks=False, visor=True, grille=1.4),
    dict(name="truck4", nose=1.1, roof=0.85, stacks=2, round_tanks=False, visor=True, grille=1.5),
    dict(name="truck5", nose=0.6, roof=0.2, stacks=1, round_tanks=True, visor=False, grille=1.3),
]


# The largest detail each vehicle's coarse copy leaves out, in metres: the trucks' nose and
# roof bevels; the cars' roof bevel and their mirrors.
TRUCK_LOD1_DETAIL = 0.12
TRAILER_LOD1_DETAIL = 0.05
CAR_LOD1_DETAIL = 0.14


def start(lod):
    kit.clear()
    kit._materials.clear()
    kit.bevels(lod == 0)
    return common()


def finish(out, name, lod, detail):
    kit.export(kit.lod_path(out, name, lod), kit.lod_extras(detail, shadow=True) if lod else None)


def truck(spec, out, lod=0):
    m = start(lod)
    front = 2.9
    cab_front = front - spec["nose"]
    cab_len = 2.0
    cab_z = cab_front - cab_len / 2
    # Frame rails, bumper.
    kit.box((0, 0.85, -0.3), (1.1, 0.3, 6.1), m["dark"])
    kit.box((0, 0.8, front + 0.02), (2.5, 0.36, 0.3), m["chrome"], bevel=0.05)
    # Bonnet and grille on the long-nosed ones; a flat face on the cab-overs.
    if spec["nose"] > 0:
        kit.box((0, 1.45, cab_front + spec["nose"] / 2), (2.0, 0.9, spec["nose"]), m["paint"],
                bevel=0.12)
        kit.box((0, 1.45, front + 0.0), (spec["grille"] * 0.8, 0.8, 0.06), m["grille"])
        for i in range(0 if lod else 6):
            kit.box((0, 1.12 + i * 0.13, front + 0.035), (spec["grille"] * 0.78, 0.03, 0.02),
                    m["chrome"], bevel=0)
        for x in (-1.05, 1.05):  # fenders over the steered wheels
            kit.box((x, 1.1, front - 0.9), (0.45, 0.16, 1.3), m["paint"], bevel=0.06)
    else:
        kit.box((0, 1.5, front - 0.02), (spec["grille"], 0.7, 0.06), m["grille"])
        for i in range(0 if lod else 4):
            kit.box((0, 1.25 + i * 0.16, front + 0.02), (spec["grille"], 0.04, 0.02),
                    m["chrome"], bevel=0)
    # Cab, windscreen, side windows, doors.
    kit.box((0, 2.1, cab_z), (2.45, 2.1, cab_len), m["paint"], bevel=0.1)
    kit.box((0, 2.65, cab_front + 0.01), (2.15, 0.85, 0.04), m["glass"], bevel=0)
    for x in (-1.23, 1.23):
        kit.box((x, 2.6, cab_z + 0.35), (0.04, 0.7, 0.9), m["glass"], bevel=0)
        if lod:
            continue
        kit.box((x * 1.005, 1.55, cab_z + 0.35), (0.02, 0.02, 0.8), m["dark"], bevel=0)
        kit.box((x * 1.01, 2.0, cab_z + 0.0), (0.03, 0.08, 0.25), m["chrome"], bevel=0)
    # The cab's back wall with its small window, seen from the driving camera behind.
    kit.box((0, 2.1, cab_z - cab_len / 2 - 0.02), (2.3, 1.9, 0.04), m["dark"], bevel=0)
    kit.box((0, 2.7, cab_z - cab_len / 2 - 0.05), (0.9, 0.4, 0.02), m["glass"], bevel=0)
    # Sleeper roof and visor.
    if spec["roof"] > 0:
        kit.box((0, 3.15 + spec["roof"] / 2, cab_z - 0.15), (2.3, spec["roof"], cab_len - 0.2),
                m["paint"], bevel=0.12)
    if spec["visor"]:
        kit.box((0, 3.12, cab_front + 0.1), (2.3, 0.08, 0.35), m["paint"], bevel=0.02)
        for x in (-0.6, -0.3, 0.3, 0.6):
            kit.box((x, 3.2, cab_front + 0.2), (0.14, 0.08, 0.06), m["amber"], bevel=0)
    # Lamps.
    for x in (-0.92, 0.92):
        kit.box((x, 1.25, front + 0.05), (0.4, 0.2, 0.06), m["lamp"])
        kit.box((x * 1.25, 1.25, front + 0.03), (0.12, 0.2, 0.06), m["amber"])
        kit.box((x * 0.8, 0.95, -3.25), (0.35, 0.15, 0.05), m["red"])
    # Mirrors on arms.
    for x in (-1.45, 1.45):
        kit.box((x, 2.6, cab_front - 0.2), (0.08, 0.5, 0.14), m["dark"])
        if not lod:
            kit.box((x * 0.92, 2.85, cab_front - 0.2), (0.25, 0.04, 0.04), m["chrome"], bevel=0)
    # Fuel tanks and steps, exhaust stacks.
    for x in (-1.0, 1.0):
        if spec["round_tanks"]:
            kit.cylinder((x, 0.8, cab_z - 1.1), 0.3, 1.1, "z", m["chrome"], verts=10 if lod else 16)
        else:
            kit.box((x, 0.8, cab_z - 1.1), (0.5, 0.5, 1.1), m["chrome"], bevel=0.04)
        kit.box((x * 1.18, 0.55, cab_z), (0.25, 0.06, 0.8), m["dark"])
    for i in range(spec["stacks"]):
        x = 1.08 if i == 0 else -1.08
        kit.cylinder((x, 2.7, cab_z - cab_len / 2 - 0.12), 0.09, 2.6, "y", m["chrome"],
                     verts=6 if lod else 10)
    # Fifth wheel, mudguards, wheels.
    kit.box((0, 1.06, -1.85), (1.3, 0.12, 1.2), m["dark"])
    for z in (-1.35, -2.45):
        for x in (-1.05, 1.05):
            kit.box((x, 1.12, z), (0.5, 0.06, 1.15), m["dark"], bevel=0)
    for x in (-1.03, 1.03):
        kit.wheel((x, 0.52, 1.95), 0.52, 0.36, m["tyre"], m["rim"], m["hub"], lod=lod)
    for z in (-1.35, -2.45):
        for x in (-0.98, 0.98):
            kit.wheel((x, 0.52, z), 0.52, 0.6, m["tyre"], m["rim"], m["hub"], lod=lod)
    finish(out, spec["name"], lod, TRUCK_LOD1_DETAIL)


def trailer(kind, out, lod=0):
    m = start(lod)
    kit.box((0, 1.05, -1.0), (1.0, 0.35, 10.0), m["dark"])
    if kind == "trailer0":  # box van
        kit.box((0, 2.7, 0), (2.5, 2.7, 12.0), m["paint"], bevel=0.05)
        kit.box((0, 1.3, 0), (2.52, 0.16, 12.02), m["chrome"], bevel=0)
        for z in range(-5, 6):
            kit.box((1.26, 2.7, z), (0.02, 2.5, 0.05), m["dark"], bevel=0)
            kit.box((-1.26, 2.7, z), (0.02, 2.5, 0.05), m["dark"], bevel=0)
    elif kind == "trailer1":  # tanker
        # Sixteen facets stray 2 cm from the tank's twenty-four.
        facets = 16 if lod else 24
        kit.cylinder((0, 2.45, 0), 1.2, 11.4, "z", m["paint"], verts=facets, bevel=0.05)
        for z in (-4, 0, 4):
            kit.cylinder((0, 2.45, z), 1.23, 0.12, "z", m["chrome"], verts=facets)
        kit.box((0, 3.7, 0), (0.5, 0.1, 8.0), m["dark"], bevel=0)
    else:  # flatbed with a load of crates
        kit.box((0, 1.35, 0), (2.5, 0.2, 12.0), m["paint"], bevel=0.03)
        crate = kit.mat("Crate", (0.62, 0.46, 0.28), rough=0.9)
        for z in (-4.2, -1.4, 1.4, 4.2):
            kit.box((0, 2.05, z), (2.2, 1.2, 2.4), crate, bevel=0.04)
    for z in (-4.4, -5.5):
        for x in (-0.98, 0.98):
            kit.wheel((x, 0.52, z), 0.52, 0.6, m["tyre"], m["rim"], m["hub"], lod=lod)
    for x in (-0.9, 0.9):
        kit.box((x, 0.7, 3.5), (0.12, 0.9, 0.12), m["dark"])
        kit.box((x * 0.9, 1.0, -6.02), (0.35, 0.15, 0.05), m["red"])
    finish(out, kind, lod, TRAILER_LOD1_DETAIL)


def car(kind, out, lod=0):
    m = start(lod)
    long_roof = kind in ("car1", "car2")
    kit.box((0, 0.62, 0), (1.8, 0.6, 4.2), m["paint"], bevel=0.12)
    if kind == "car2":  # van: a tall box body
        kit.box((0, 1.35, -0.3), (1.78, 1.0, 3.5), m["paint"], bevel=0.1)
        kit.box((0, 1.5, 1.46), (1.6, 0.55, 0.04), m["glass"], bevel=0)
        for x in (-0.9, 0.9):
            kit.box((x, 1.55, 0.8), (0.04, 0.45, 0.9), m["glass"], bevel=0)
    else:
        length = 2.6 if long_roof else 2.1
        z = -0.55 if long_roof else -0.25
        kit.box((0, 1.2, z), (1.62, 0.55, length), m["paint"], bevel=0.14)
        kit.box((0, 1.22, z), (1.65, 0.38, length - 0.3), m["glass"], bevel=0)
        kit.box((0, 1.2, z + length / 2 + 0.01), (1.45, 0.4, 0.04), m["glass"], bevel=0)
    if kind == "car3":  # taxi sign
        kit.box((0, 1.6, -0.2), (0.6, 0.18, 0.3), kit.mat("TaxiSign", (1.0, 0.85, 0.2)), bevel=0.02)
    kit.box((0, 0.42, 2.1), (1.82, 0.18, 0.1), m["dark"])
    kit.box((0, 0.42, -2.1), (1.82, 0.18, 0.1), m["dark"])
    for x in (-0.6, 0.6):
        kit.box((x, 0.75, 2.1), (0.38, 0.14, 0.04), m["lamp"])
        kit.box((x, 0.78, -2.1), (0.38, 0.14, 0.04), m["red"])
    for x in (() if lod else (-0.92, 0.92)):  # mirrors
        kit.box((x, 1.0, 0.65), (0.14, 0.1, 0.08), m["dark"])
    for z in (1.35, -1.35):
        for x in (-0.8, 0.8):
            kit.wheel((x, 0.34, z), 0.34, 0.24, m["tyre"], m["rim"], m["hub"], spokes=5,
                      lod=lod)
    finish(out, kind, lod, CAR_LOD1_DETAIL)


out = kit.out_dir()
for lod in (0, 1):
    for spec in TRUCKS:
        truck(spec, out, lod)
    for kind in ("trailer0", "trailer1", "trailer2"):
        trailer(kind, out, lod)
    for kind in ("car0", "car1", "car2", "car3"):
        car(kind, out, lod)

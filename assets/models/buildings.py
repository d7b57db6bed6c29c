"""The city's buildings: four kinds, each on the three footprints the city's blocks are cut
into (22 x 22, 22 x 46 and 46 x 46 m; the long side along the game's Z).

  blender -b --factory-startup -P buildings.py -- OUT_DIR

office_WxD     a glass tower, 33 m: curtain wall, entrance canopy, a lift room, AC units and a
               mast on the roof
shops_WxD      a shop row, 14.4 m: shop fronts with signs and striped awnings under three
               floors of brick
flats_WxD      an apartment block, 24 m: rendered walls, balconies, an entrance with a canopy,
               water tanks and a dish on the roof
warehouse_WxD  a warehouse, 10 m: ribbed cladding, roller doors and a loading dock, high
               windows, roof vents and skylights

Facades are textured (texgen.py) with UVs in whole window bays, so the window grid never
stretches; their glow maps mark the glass, and the material's "window_cells" (windows across
and up one repeat of the texture) and "lit" (the share of windows lit at night) tell the game
how to light them. Trim materials named "Paint..." take the colour the city gives each
building. Every model stands on the ground at its origin.

Each building also comes as two coarse copies for the distance (NAME_lod1.glb, NAME_lod2.glb),
with the same textured shell, so the lit windows look the same at night:
  lod1  no bevels, no faces hidden against the walls, plain roof units with no legs, fans or
        masts (details under 0.2 m)
  lod2  the shell with its parapet, plinth and the large boxes only (a few tens of triangles
        besides the walls): no balconies, doors' frames, signs or small roof units, an awning in
        one box, a water tank as a drum on a block. Its outline is the full model's, so it
        casts the shadows (but for the flats, whose balconies shade their walls: they cast
        from lod1)
"""
import math
import os
import sys
import tempfile

import bmesh
import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kit  # noqa: E402
import texgen  # noqa: E402

FOOTPRINTS = ((22, 22), (22, 46), (46, 46))
_images = {}
_tex_dir = tempfile.mkdtemp(prefix="tg_facades_")


def image(name, pixels):
    """A texture drawn by texgen, written as PNG and loaded (the exporter embeds the file)."""
    if name not in _images or _images[name].name not in bpy.data.images:
        path = os.path.join(_tex_dir, name + ".png")
        if not os.path.exists(path):
            texgen.write_png(path, pixels())
        _images[name] = bpy.data.images.load(path)
        _images[name].name = name
    return _images[name]


def textured(name, base, glow=None, cells=None, lit=0.0):
    """A material drawn with a base colour texture and, for windows, a glow map."""
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    nt = m.node_tree
    bsdf = nt.nodes["Principled BSDF"]
    bsdf.inputs["Roughness"].default_value = 0.5
    t = nt.nodes.new("ShaderNodeTexImage")
    t.image = base
    nt.links.new(t.outputs["Color"], bsdf.inputs["Base Color"])
    if glow is not None:
        g = nt.nodes.new("ShaderNodeTexImage")
        g.image = glow
        nt.links.new(g.outputs["Color"], bsdf.inputs["Emission"])
        bsdf.inputs["Emission Strength"].default_value = 1.0
        m["window_cells"] = list(cells)
        m["lit"] = lit
    return m


def facade_textures(kind):
    cache = {}

    def pair():
        if not cache:
            cache["img"], cache["glow"] = texgen.facade(kind)
        return cache

    return (image(kind, lambda: pair()["img"]), image(kind + "_glow", lambda: pair()["glow"]))


class Shell:
    """One mesh of textured wall quads, UVs in texture repeats, one material slot each."""

    def __init__(self, name):
        self.mesh = bpy.data.meshes.new(name)
        self.obj = bpy.data.objects.new(name, self.mesh)
        bpy.context.collection.objects.link(self.obj)
        self.bm = bmesh.new()
        self.uv = self.bm.loops.layers.uv.new("UVMap")
        self.slots = {}

    def slot(self, material):
        if material.name not in self.slots:
            self.slots[material.name] = len(self.slots)
            self.obj.data.materials.append(material)
        return self.slots[material.name]

    def quad(self, corners, uvs, material):
        verts = [self.bm.verts.new(c) for c in corners]
        face = self.bm.faces.new(verts)
        face.material_index = self.slot(material)
        for loop, uv in zip(face.loops, uvs):
            loop[self.uv].uv = uv

    def finish(self):
        self.bm.to_mesh(self.mesh)
        self.bm.free()


# The four sides of a footprint centred on the origin, in Blender axes: centre, outward normal,
# the way "right" runs seen from outside, length.
def sides(w, d):
    hx, hy = w / 2, d / 2
    return (((0, -hy), (0, -1), (1, 0), w), ((hx, 0), (1, 0), (0, 1), d),
            ((0, hy), (0, 1), (-1, 0), w), ((-hx, 0), (-1, 0), (0, -1), d))


def walls(shell, w, d, y0, y1, material, tile_w, tile_h, inset=0.0):
    """Walls all round from height y0 to y1; the texture repeats a whole number of times along
    each side (tile_w is the nominal repeat) and every tile_h metres up from y0."""
    for (cx, cy), (nx, ny), (rx, ry), length in sides(w - 2 * inset, d - 2 * inset):
        repeats = max(1, round(length / tile_w))
        left = (cx - rx * length / 2, cy - ry * length / 2)
        right = (cx + rx * length / 2, cy + ry * length / 2)
        v1 = (y1 - y0) / tile_h
        shell.quad([(left[0], left[1], y0), (right[0], right[1], y0),
                    (right[0], right[1], y1), (left[0], left[1], y1)],
                   [(0, 0), (repeats, 0), (repeats, v1), (0, v1)], material)
    return shell


def roof_cap(shell, w, d, y, material):
    hx, hy = w / 2, d / 2
    # The solid core the game hides what is behind with: the walls' box from the ground to the
    # roof, a little inside every facade (the shop fronts are set back 0.15 m), in glTF axes.
    core = (hx - 0.25, hy - 0.25)
    shell.obj["occluder"] = [-core[0], 0.0, -core[1], core[0], y, core[1]]
    shell.quad([(-hx, -hy, y), (hx, -hy, y), (hx, hy, y), (-hx, hy, y)],
               [(0, 0), (w / 4, 0), (w / 4, d / 4), (0, d / 4)], material)


def parapet(w, d, top, height, thick, material, bevel=0.03):
    for (cx, cy), (nx, ny), (rx, ry), length in sides(w, d):
        gx, gz = cx - nx * thick / 2, -(cy - ny * thick / 2)
        size_x = length if rx else thick
        size_z = length if ry else thick
        kit.box((gx, top + height / 2, gz), (size_x, height, size_z), material, bevel=bevel)


def ac_unit(x, y, z, grey, dark, lod=0):
    kit.box((x, y + 0.5, z), (1.6, 1.0, 1.1), grey, bevel=0.05)
    if lod > 0:
        return
    kit.cylinder((x, y + 1.02, z), 0.42, 0.06, "y", dark, verts=14)
    kit.box((x + 0.9, y + 0.2, z), (0.2, 0.2, 0.2), dark, bevel=0)


def water_tank(x, y, z, tank, legs, lod=0):
    if lod > 0:  # a drum on a block where the legs were
        kit.box((x, y + 0.7, z), (1.3, 1.4, 1.3), legs, bevel=0)
        kit.cylinder((x, y + 2.3, z), 1.1, 1.8, "y", tank, verts=8)
        kit.cone((x, y + 3.45, z), 1.15, 0.5, tank, verts=8)
        return
    for dx in (-0.6, 0.6):
        for dz in (-0.6, 0.6):
            kit.box((x + dx, y + 0.7, z + dz), (0.12, 1.4, 0.12), legs, bevel=0)
    kit.cylinder((x, y + 2.3, z), 1.1, 1.8, "y", tank, verts=16, bevel=0.04)
    kit.cone((x, y + 3.45, z), 1.15, 0.5, tank, verts=16)


def grid_points(w, d, count, margin, rng):
    """Roof positions spread over the footprint, away from its edge."""
    pts = []
    for i in range(count):
        pts.append((rng.uniform(-w / 2 + margin, w / 2 - margin),
                    rng.uniform(-d / 2 + margin, d / 2 - margin)))
    return pts


def common_materials():
    return {
        "roof": kit.mat("Roof", (0.36, 0.36, 0.37), rough=0.9),
        "trim": kit.mat("PaintTrim", (1, 1, 1), rough=0.7),
        "metal": kit.mat("RoofMetal", (0.62, 0.64, 0.66), rough=0.4, metal=0.6),
        "dark": kit.mat("DarkMetal", (0.16, 0.17, 0.18), rough=0.5, metal=0.5),
        "glass": kit.mat("Glass", (0.16, 0.2, 0.26), rough=0.1),
        "door": kit.mat("Door", (0.3, 0.22, 0.16), rough=0.6),
        "concrete": kit.mat("Concrete", (0.55, 0.55, 0.53), rough=0.9),
    }


def start(name, lod=0):
    kit.clear()
    kit._materials.clear()
    _images.clear()
    kit.bevels(lod == 0)
    return Shell(name)


def open_box(center, size, material, hidden):
    """A box without the faces that look along the Blender directions in `hidden` (they lie
    against a wall or under another box and are never seen)."""
    o = kit.box(center, size, material, bevel=0)
    mesh = bmesh.new()
    mesh.from_mesh(o.data)
    mesh.normal_update()
    gone = [f for f in mesh.faces if any(f.normal.dot(h) > 0.9 for h in hidden)]
    bmesh.ops.delete(mesh, geom=gone, context="FACES")
    mesh.to_mesh(o.data)
    mesh.free()
    return o


def coarse_balcony(bx, by, y, along, nx, ny, concrete, rail):
    """A balcony as the full model's slab and rail, less the faces no one sees from the street:
    the slab's against the wall, the rail's underside and its 5 cm ends."""
    from mathutils import Vector
    rx = ny == 0
    out, side = Vector((nx, ny, 0)), Vector((ny, nx, 0))
    open_box((bx, y + 0.08, -by), (1.2 if rx else along, 0.16, along if rx else 1.2), concrete,
             [-out])
    fx, fy = bx + nx * 0.58, by + ny * 0.58
    open_box((fx, y + 0.6, -fy), (0.05 if rx else along, 0.9, along if rx else 0.05), rail,
             [Vector((0, 0, -1)), side, -side])


def entrance(front_z, width, m, canopy_y=3.2, lod=0):
    """A door in the middle of the front (game +Z side) under a canopy."""
    if lod < 2:
        kit.box((0, 1.25, front_z + 0.05), (width, 2.5, 0.12), m["glass"], bevel=0.01)
    if lod == 0:
        kit.box((0, 2.6, front_z + 0.08), (width + 0.3, 0.2, 0.16), m["dark"], bevel=0)
        for x in (-width / 2, width / 2):
            kit.box((x, 1.3, front_z + 0.09), (0.12, 2.6, 0.16), m["dark"], bevel=0)
    kit.box((0, canopy_y, front_z + 0.9), (width + 1.6, 0.18, 1.8), m["trim"], bevel=0.03)


def office(w, d, out, lod=0):
    import random
    rng = random.Random(w * 100 + d)
    shell = start("office", lod)
    m = common_materials()
    img, glow = facade_textures("office")
    wall = textured("OfficeWall", img, glow, (2, 2), lit=0.4)
    height = 33.0
    walls(shell, w, d, 0.6, height, wall, 6.0, 7.2)
    roof_cap(shell, w, d, height, m["roof"])
    shell.finish()
    plinth = kit.mat("Plinth", (0.35, 0.36, 0.38), rough=0.8)
    kit.box((0, 0.3, 0), (w + 0.1, 0.6, d + 0.1), plinth, bevel=0.02)
    parapet(w, d, height, 0.9, 0.35, m["trim"])
    entrance(d / 2, 4.0, m, canopy_y=4.0, lod=lod)
    if lod < 2:
        kit.box((0, 4.25, d / 2 + 0.2), (7.0, 0.3, 0.4), m["trim"], bevel=0.02)  # lobby fascia
    kit.box((w / 4, height + 1.7, -d / 6), (6, 3.4, 5), kit.mat("LiftRoom", (0.58, 0.58, 0.6)),
            bevel=0.05)
    for x, z in grid_points(w, d, 2 + (w * d) // 250, 2.5, rng):
        if lod < 2:
            ac_unit(x, height, z, m["metal"], m["dark"], lod)
    if lod == 0:
        kit.cylinder((-w / 4, height + 4, d / 5), 0.08, 8, "y", m["dark"], verts=6)
    export(out, "office_%dx%d" % (w, d), lod)


def shops(w, d, out, lod=0):
    import random
    rng = random.Random(w * 10 + d + 1)
    shell = start("shops", lod)
    m = common_materials()
    img, glow = facade_textures("brick")
    shop_img = image("shopfront", lambda: texgen.shopfront()[0])
    shop_glow = image("shopfront_glow", lambda: texgen.shopfront()[1])
    upper = textured("BrickWall", img, glow, (2, 2), lit=0.5)
    front = textured("ShopFront", shop_img, shop_glow, (1, 1), lit=0.85)
    ground, height = 4.2, 14.4
    # The shop fronts reach up behind the sign band, so no crack opens under the band's edge.
    walls(shell, w, d, 0, ground, front, 6.0, 3.6, inset=0.15)
    walls(shell, w, d, ground, height, upper, 6.8, 6.8)
    roof_cap(shell, w, d, height, m["roof"])
    shell.finish()
    # The sign band over the shops: one board per shop in its own colour, and an awning.
    colours = [(0.75, 0.15, 0.12), (0.12, 0.35, 0.6), (0.15, 0.45, 0.25), (0.85, 0.55, 0.1),
               (0.45, 0.2, 0.45), (0.1, 0.1, 0.12)]
    stripes = kit.mat("AwningWhite", (0.92, 0.9, 0.86), rough=0.8)
    kit.box((0, 3.9, 0), (w + 0.1, 0.6, d + 0.1), m["dark"], bevel=0.02)
    for (cx, cy), (nx, ny), (rx, ry), length in sides(w, d):
        n = max(1, round(length / 6.0))
        unit = length / n
        for i in range(n):
            s = -length / 2 + unit * (i + 0.5)
            bx, by = cx + rx * s, cy + ry * s
            c = colours[rng.randrange(len(colours))]
            board = kit.mat("Sign%d%d%d" % tuple(int(v * 9) for v in c), c, rough=0.5)
            gx, gz = bx + nx * 0.12, -(by + ny * 0.12)
            sx = unit * 0.8 if rx else 0.1
            sz = unit * 0.8 if ry else 0.1
            if lod < 2:
                kit.box((gx, 3.9, gz), (sx, 0.45, sz), board, bevel=0)
            if rng.random() < 0.7:  # a striped awning, tilted down to the street
                depth, parts = 1.4, 6 if lod < 2 else 1
                for k in range(parts):
                    mat = board if k % 2 == 0 else stripes
                    off = (k + 0.5 - parts / 2) * unit * 0.8 / parts
                    ax, ay = bx + rx * off + nx * (depth / 2), by + ry * off + ny * (depth / 2)
                    o = kit.box((ax, 3.35, -ay), ((unit * 0.8 / parts) if rx else depth, 0.06,
                                                 depth if rx else (unit * 0.8 / parts)), mat,
                                bevel=0)
                    tilt = math.radians(18)
                    o.rotation_euler = (-tilt * ny, tilt * nx, 0)
        for i in range(n + 1 if lod < 2 else 0):  # pilasters between the shops
            s = -length / 2 + unit * i
            px, py = cx + rx * s + nx * 0.1, cy + ry * s + ny * 0.1
            kit.box((px, 1.8, -py), (0.4 if rx else 0.3, 3.6, 0.3 if rx else 0.4), m["trim"],
                    bevel=0)
    # A cornice under the roof and a ledge over the shops, in the building's colour. The
    # cornice's top stays under the roof, or the two would flicker through each other.
    kit.box((0, height - 0.25, 0), (w + 0.5, 0.4, d + 0.5), m["trim"], bevel=0.05)
    kit.box((0, ground + 0.05, 0), (w + 0.3, 0.2, d + 0.3), m["trim"], bevel=0.03)
    parapet(w, d, height, 0.8, 0.3, m["trim"])
    tank = kit.mat("TankWood", (0.45, 0.32, 0.22), rough=0.9)
    for x, z in grid_points(w, d, 1 + (w * d) // 500, 3.0, rng):
        water_tank(x, height, z, tank, m["dark"], lod)
    for x, z in grid_points(w, d, 1 + (w * d) // 300, 2.0, rng):
        if lod < 2:
            ac_unit(x, height, z, m["metal"], m["dark"], lod)
    export(out, "shops_%dx%d" % (w, d), lod)


def flats(w, d, out, lod=0):
    import random
    rng = random.Random(w * 7 + d + 2)
    shell = start("flats", lod)
    m = common_materials()
    img, glow = facade_textures("plaster")
    wall = textured("RenderWall", img, glow, (2, 2), lit=0.45)
    height, floor_h, bay = 24.0, 3.0, 3.2
    walls(shell, w, d, 0, height, wall, 6.4, 6.0)
    roof_cap(shell, w, d, height, m["roof"])
    shell.finish()
    rail = kit.mat("Railing", (0.2, 0.21, 0.22), rough=0.5, metal=0.6)
    # Balconies on the long sides, under every other window from the second floor up.
    for (cx, cy), (nx, ny), (rx, ry), length in sides(w, d):
        if length < max(w, d) and w != d:
            continue
        repeats = max(1, round(length / 6.4))
        unit = length / (repeats * 2)
        for f in range(1, int(height / floor_h)):
            y = f * floor_h
            for i in range(0, repeats * 2, 2):
                s = -length / 2 + unit * (i + 0.5 + (f % 2))
                bx, by = cx + rx * s + nx * 0.6, cy + ry * s + ny * 0.6
                along = unit * 0.85
                if lod == 2:
                    continue
                if lod == 1:
                    coarse_balcony(bx, by, y, along, nx, ny, m["concrete"], rail)
                    continue
                kit.box((bx, y + 0.08, -by), (along if rx else 1.2, 0.16, 1.2 if rx else along),
                        m["concrete"], bevel=0)
                fx, fy = bx + nx * 0.58, by + ny * 0.58
                kit.box((fx, y + 0.6, -fy), (along if rx else 0.05, 0.9, 0.05 if rx else along),
                        rail, bevel=0)
    entrance(d / 2, 2.2, m, lod=lod)
    parapet(w, d, height, 0.7, 0.3, m["trim"])
    kit.box((0, 0.25, 0), (w + 0.12, 0.5, d + 0.12), m["trim"], bevel=0.02)  # plinth
    tank = kit.mat("TankBlue", (0.3, 0.45, 0.6), rough=0.5, metal=0.3)
    for x, z in grid_points(w, d, 2 + (w * d) // 600, 3.0, rng):
        water_tank(x, height, z, tank, m["dark"], lod)
    kit.box((-w / 5, height + 1.4, d / 6), (3.5, 2.8, 4), kit.mat("Stairs", (0.7, 0.68, 0.62)),
            bevel=0.05)
    if lod < 2:
        dish = kit.sphere((w / 5, height + 1.2, -d / 5), 0.6, m["metal"],
                          segments=10 if lod == 0 else 6, rings=6 if lod == 0 else 4,
                          scale=(1, 1, 0.35))
        dish.rotation_euler = (math.radians(40), 0, 0)
    # Balconies shade the walls under them: the shadow keeps them.
    export(out, "flats_%dx%d" % (w, d), lod, shadow_lod=1)


def warehouse(w, d, out, lod=0):
    import random
    rng = random.Random(w * 3 + d + 3)
    shell = start("warehouse", lod)
    m = common_materials()
    clad = textured("Cladding", image("corrugated", texgen.corrugated))
    height = 10.0
    walls(shell, w, d, 0.8, height, clad, 6.0, 6.0)
    roof_cap(shell, w, d, height, m["roof"])
    shell.finish()
    kit.box((0, 0.4, 0), (w + 0.1, 0.8, d + 0.1), m["concrete"], bevel=0.02)
    door = kit.mat("RollerDoor", (0.72, 0.72, 0.68), rough=0.6, metal=0.3)
    bumper = kit.mat("Bumper", (0.9, 0.7, 0.1), rough=0.6)
    band = kit.mat("HighWindows", (0.3, 0.36, 0.42), rough=0.1)
    for (cx, cy), (nx, ny), (rx, ry), length in sides(w, d):
        # High windows in a band under the eaves.
        gx, gz = cx + nx * 0.03, -(cy + ny * 0.03)
        kit.box((gx, height - 1.6, gz), (length * 0.8 if rx else 0.06, 1.0,
                                         0.06 if rx else length * 0.8), band, bevel=0)
        if ny == 0:
            continue  # doors front and back only
        doors = max(1, int(length // 9))
        for i in range(doors):
            s = -length / 2 + length / doors * (i + 0.5)
            x, y = cx + rx * s, cy + ry * s
            kit.box((x, 2.6, -(y + ny * 0.06)), (4.0, 4.4, 0.1), door, bevel=0.01)
            for k in range(8 if lod < 2 else 0):  # the door's ribs: long lines that show
                rib = ((x, 0.8 + k * 0.55, -(y + ny * 0.12)), (3.9, 0.05, 0.04), m["dark"])
                if lod == 0:
                    kit.box(*rib, bevel=0)
                else:  # against the door, their ends 4 cm across
                    from mathutils import Vector
                    open_box(*rib, [Vector((0, -ny, 0)), Vector((1, 0, 0)), Vector((-1, 0, 0))])
            if lod < 2:
                kit.box((x, 4.95, -(y + ny * 0.2)), (4.4, 0.3, 0.4), m["trim"], bevel=0.02)
            for bx in (-1.7, 1.7) if lod < 2 else ():
                kit.box((x + bx, 0.9, -(y + ny * 0.2)), (0.3, 0.6, 0.25), bumper, bevel=0)
    kit.box((0, 7.4, d / 2 + 0.1), (min(w * 0.5, 12), 1.4, 0.15), m["trim"], bevel=0.03)
    kit.box((0, height + 0.25, 0), (w + 0.4, 0.5, d + 0.4), m["trim"], bevel=0.04)  # eaves
    for x, z in grid_points(w, d, 2 + (w * d) // 200, 2.0, rng):
        if lod == 0:
            kit.cylinder((x, height + 0.9, z), 0.35, 1.3, "y", m["metal"], verts=12)
            kit.cylinder((x, height + 1.6, z), 0.5, 0.12, "y", m["metal"], verts=12)
        elif lod == 1:
            kit.cylinder((x, height + 0.95, z), 0.42, 1.4, "y", m["metal"], verts=6)
    for i in range(max(2, int(d // 10))):
        z = -d / 2 + d / max(2, int(d // 10)) * (i + 0.5)
        kit.box((0, height + 0.6, z), (w * 0.5, 0.5, 1.6), kit.mat("Skylight", (0.55, 0.65, 0.72),
                                                                   rough=0.1), bevel=0.05)
    export(out, "warehouse_%dx%d" % (w, d), lod)


# The largest detail each coarse copy leaves out (metres): bevels, legs, fans and masts (under
# 0.2 m) for the first. The second leaves out rows of balconies, door ribs and sign boards:
# thin, but lines up to 4 m long, which show as stripes even a pixel thin.
LOD_DETAIL = {1: 0.2, 2: 4.0}


def export(out, name, lod, shadow_lod=2):
    extras = kit.lod_extras(LOD_DETAIL[lod], shadow=lod == shadow_lod) if lod else None
    kit.export(kit.lod_path(out, name, lod), extras)


out = kit.out_dir()
for w, d in FOOTPRINTS:
    for lod in (0, 1, 2):
        office(w, d, out, lod)
        shops(w, d, out, lod)
        flats(w, d, out, lod)
        warehouse(w, d, out, lod)

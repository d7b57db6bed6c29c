"""Small helpers for building the game's models in Blender, headless.

Every model stands on the ground at its origin and faces +Z (Blender: +Y forward, Z up; the
glTF exporter turns Z up into Y up, so Blender's -Y becomes the game's +Z). Materials carry a
base colour; a material whose name starts with "Paint" is recoloured by the game (truck and car
bodies), every other keeps its own colour. Shapes are bevelled a little so that edges catch the
light.
"""
import math
import os
import sys

import bpy
import bmesh


def clear():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bevels(True)


_materials = {}


def mat(name, rgb, rough=0.6, metal=0.0, alpha=1.0):
    if name in _materials:
        return _materials[name]
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    bsdf = m.node_tree.nodes["Principled BSDF"]
    bsdf.inputs["Base Color"].default_value = (rgb[0], rgb[1], rgb[2], alpha)
    bsdf.inputs["Roughness"].default_value = rough
    bsdf.inputs["Metallic"].default_value = metal
    _materials[name] = m
    return m


# Coarse copies of a model (its levels of detail) are built with no bevels at all.
_bevels = {"on": True}


def bevels(on):
    _bevels["on"] = on


def _finish(obj, material, bevel):
    obj.data.materials.append(material)
    if bevel > 0 and _bevels["on"]:
        mod = obj.modifiers.new("bevel", "BEVEL")
        mod.width = bevel
        mod.segments = 1
        mod.limit_method = "ANGLE"
    return obj


def game(x, y, z):
    """A point in game axes (X right, Y up, Z forward) as a Blender location."""
    return (x, -z, y)


def box(center, size, material, bevel=0.02):
    """A box at a game-axes centre with game-axes size (x width, y height, z length)."""
    bpy.ops.mesh.primitive_cube_add(size=1, location=game(*center))
    o = bpy.context.active_object
    o.scale = (size[0], size[2], size[1])
    return _finish(o, material, min(bevel, min(size) * 0.3))


def cylinder(center, radius, length, axis, material, verts=16, bevel=0.0):
    """A cylinder along a game axis ('x', 'y' or 'z')."""
    bpy.ops.mesh.primitive_cylinder_add(vertices=verts, radius=radius, depth=length,
                                        location=game(*center))
    o = bpy.context.active_object
    if axis == "x":
        o.rotation_euler = (0, math.pi / 2, 0)
    elif axis == "z":
        o.rotation_euler = (math.pi / 2, 0, 0)
    return _finish(o, material, bevel)


def cone(center, radius, height, material, verts=10):
    bpy.ops.mesh.primitive_cone_add(vertices=verts, radius1=radius, depth=height,
                                    location=game(*center))
    return _finish(bpy.context.active_object, material, 0)


def sphere(center, radius, material, segments=12, rings=8, scale=(1, 1, 1)):
    bpy.ops.mesh.primitive_uv_sphere_add(segments=segments, ring_count=rings, radius=radius,
                                         location=game(*center))
    o = bpy.context.active_object
    o.scale = (scale[0], scale[2], scale[1])
    return _finish(o, material, 0)


def wheel(center, radius, width, tyre, rim, hub, spokes=6, lod=0):
    """A tyre with a rim and a hub, its axle along the game's X. Its coarse copies (lod 1, 2)
    have fewer facets and only the rim's disc on the tyre: no hub, no spokes."""
    side = 1 if center[0] > 0 else -1
    face = (center[0] + side * width * 0.5, center[1], center[2])
    if lod:
        facets = 10 if lod == 1 else 8
        cylinder(center, radius, width, "x", tyre, verts=facets)
        cylinder(face, radius * 0.62, 0.04, "x", rim, verts=facets - 2)
        return
    cylinder(center, radius, width, "x", tyre, verts=20, bevel=0.04)
    cylinder(face, radius * 0.62, 0.04, "x", rim, verts=16)
    cylinder((face[0] + side * 0.02, face[1], face[2]), radius * 0.22, 0.06, "x", hub, verts=10)
    for i in range(spokes):
        a = i * math.pi * 2 / spokes
        r = radius * 0.4
        box((face[0] + side * 0.03, face[1] + math.sin(a) * r, face[2] + math.cos(a) * r),
            (0.03, 0.07, 0.07), hub, bevel=0)


def export(path, extras=None):
    """Applies modifiers and transforms (the file's nodes stay at the origin, the vertices
    carry the shape) and writes one .glb with every object in the scene; `extras` go into the
    file's scene (a coarse copy's "lod_detail" and "lod_shadow")."""
    for key, value in (extras or {}).items():
        bpy.context.scene[key] = value
    for o in bpy.context.scene.objects:
        bpy.context.view_layer.objects.active = o
        for m in list(o.modifiers):
            bpy.ops.object.modifier_apply(modifier=m.name)
    bpy.ops.object.select_all(action="SELECT")
    bpy.ops.object.transform_apply(location=True, rotation=True, scale=True)
    bpy.ops.export_scene.gltf(filepath=path, export_format="GLB", export_apply=True,
                              export_texcoords=True, export_normals=True,
                              export_materials="EXPORT", export_cameras=False,
                              export_lights=False, export_extras=True)


def lod_extras(detail, shadow):
    """What a coarse copy of a model tells the game: the size (metres) of the largest detail
    it leaves out, so that it is drawn only where that detail would show under a pixel or two;
    and whether its shadow is the full model's (its outline is kept)."""
    return {"lod_detail": float(detail), "lod_shadow": bool(shadow)}


def lod_path(out, name, lod):
    """NAME.glb for the full model, NAME_lodN.glb for its coarse copies."""
    return os.path.join(out, name + (".glb" if lod == 0 else "_lod%d.glb" % lod))


def out_dir():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    return argv[0] if argv else "."

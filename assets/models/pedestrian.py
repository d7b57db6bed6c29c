"""The city's pedestrian: one low-poly figure in a set of poses, each its own .glb.

pedestrian.glb stands; pedestrian_walk_0 ... pedestrian_walk_15 are the sixteen poses of one
walk cycle (two strides, WALK_CYCLE metres of ground), which the game shows in turn as the
figure moves, one pose per WALK_CYCLE / 16 metres, so that the planted foot keeps its place
on the ground; pedestrian_sit,
pedestrian_talk and pedestrian_wave are the poses of the people standing about. The figure is
1.8 m tall, stands on the ground at its origin and faces +Z. Its shirt is the "Paint"
material, which the game colours per person.

Every pose also comes as two coarse copies for the distance, in the same pose: NAME_lod1.glb
(no bevels, fewer facets on the head and hands; it casts the shadow) and NAME_lod2.glb (a
coarser head, no hands and no neck).
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kit  # noqa: E402

HIP_Y = 0.92
HIP_X = 0.095
THIGH = 0.46
SHIN = 0.44
SHOULDER_Y = 1.41
SHOULDER_X = 0.235
UPPER_ARM = 0.3
FOREARM = 0.27
# The largest detail each coarse copy leaves out, in metres: the torso's bevel; the hands.
LOD_DETAIL = {1: 0.05, 2: 0.1}


def looks():
    return dict(
        shirt=kit.mat("Paint", (0.3, 0.4, 0.7), rough=0.8),
        trousers=kit.mat("Trousers", (0.13, 0.14, 0.18), rough=0.8),
        shoes=kit.mat("Shoes", (0.06, 0.05, 0.05), rough=0.5),
        skin=kit.mat("Skin", (0.86, 0.66, 0.52), rough=0.7),
        hair=kit.mat("Hair", (0.16, 0.1, 0.06), rough=0.9),
    )


def end_of(pivot, length, angle):
    """Where a limb hanging from `pivot`, swung `angle` degrees forward, ends."""
    a = math.radians(angle)
    return (pivot[0], pivot[1] - math.cos(a) * length, pivot[2] + math.sin(a) * length)


def limb(pivot, length, width, depth, angle, material):
    """A box hanging from `pivot` along its length, swung `angle` degrees forward (its lower
    end towards +Z); returns its lower end."""
    a = math.radians(angle)
    end = end_of(pivot, length, angle)
    centre = tuple((p + e) / 2 for p, e in zip(pivot, end))
    o = kit.box(centre, (width, length, depth), material, bevel=0.02)
    o.rotation_euler = (-a, 0, 0)
    return end


def leg(m, x, hip_y, thigh, knee):
    """A leg from the hip: the thigh swung `thigh` degrees forward, the shin bent back by
    `knee` degrees at the knee, and its shoe flat on the ground or lifted with the foot."""
    knee_at = limb((x, hip_y, 0), THIGH, 0.15, 0.16, thigh, m["trousers"])
    ankle = limb(knee_at, SHIN, 0.12, 0.13, thigh - knee, m["trousers"])
    kit.box((ankle[0], ankle[1] + 0.02, ankle[2] + 0.05), (0.11, 0.08, 0.25), m["shoes"],
            bevel=0.02)


def arm(m, x, shoulder_y, upper, elbow, lod):
    elbow_at = limb((x, shoulder_y, 0), UPPER_ARM, 0.1, 0.11, upper, m["shirt"])
    wrist = limb(elbow_at, FOREARM, 0.09, 0.1, upper + elbow, m["shirt"])
    hand = end_of(wrist, 0.05, upper + elbow)
    if lod < 2:
        kit.sphere(hand, 0.05, m["skin"], segments=6 if lod else 8, rings=4 if lod else 6)


def lowest_foot(hip_y, legs):
    low = 10.0
    for thigh, knee in legs:
        knee_at = end_of((0, hip_y, 0), THIGH, thigh)
        ankle = end_of(knee_at, SHIN, thigh - knee)
        low = min(low, ankle[1] - 0.02)
    return low


def figure(out, name, legs, arms, hip_y=HIP_Y):
    """legs: (thigh, knee) for the right then the left leg; arms: (upper, elbow) likewise.
    Writes the pose and its coarse copies."""
    for lod in (0, 1, 2):
        figure_at(out, name, legs, arms, hip_y, lod)


def figure_at(out, name, legs, arms, hip_y, lod):
    kit.clear()
    kit._materials.clear()
    kit.bevels(lod == 0)
    m = looks()
    # Standing or striding, the lower foot stays on the ground (the body dips mid-stride).
    if hip_y == HIP_Y:
        hip_y = HIP_Y - lowest_foot(HIP_Y, legs)
    rise = hip_y - HIP_Y
    for side, (thigh, knee) in zip((1, -1), legs):
        leg(m, side * HIP_X, hip_y, thigh, knee)
    kit.box((0, hip_y + 0.03, 0), (0.34, 0.16, 0.2), m["trousers"], bevel=0.03)
    kit.box((0, hip_y + 0.3, 0), (0.38, 0.48, 0.22), m["shirt"], bevel=0.05)
    shoulder_y = SHOULDER_Y + rise
    for side, (upper, elbow) in zip((1, -1), arms):
        arm(m, side * SHOULDER_X, shoulder_y, upper, elbow, lod)
    if lod < 2:
        kit.cylinder((0, shoulder_y + 0.08, 0), 0.05, 0.1, "y", m["skin"], verts=6 if lod else 8)
    head_y = shoulder_y + 0.21
    segments, rings = {0: (12, 8), 1: (8, 6), 2: (6, 4)}[lod]
    kit.sphere((0, head_y, 0.01), 0.11, m["skin"], segments=segments, rings=rings,
               scale=(0.9, 1.05, 1.0))
    kit.box((0, head_y + 0.085, -0.01), (0.21, 0.07, 0.22), m["hair"], bevel=0.03)
    kit.box((0, head_y + 0.02, -0.085), (0.2, 0.14, 0.05), m["hair"], bevel=0.02)
    extras = kit.lod_extras(LOD_DETAIL[lod], shadow=lod == 1) if lod else None
    kit.export(kit.lod_path(out, name, lod), extras)


WALK_POSES = 16
STRIDE_SWING = 26  # degrees the thigh swings each way
STANCE_KNEE = 5  # degrees the planted leg's knee keeps bent


def foot_ahead(thigh, knee):
    """How far ahead of the hip the ankle is, for a thigh and knee angle."""
    return (math.sin(math.radians(thigh)) * THIGH +
            math.sin(math.radians(thigh - knee)) * SHIN)


def thigh_for(ahead, knee):
    """The thigh angle that puts the ankle `ahead` of the hip (bisection)."""
    lo, hi = -60.0, 60.0
    for _ in range(40):
        mid = (lo + hi) / 2
        if foot_ahead(mid, knee) < ahead:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


REACH = foot_ahead(STRIDE_SWING, STANCE_KNEE)
# The planted foot goes from REACH ahead of the hip to REACH behind it in half a cycle, at the
# pace of the ground: a whole cycle covers four reaches.
WALK_CYCLE = 4 * REACH


def leg_at(phase):
    """A leg's (thigh, knee) at a phase of the cycle (0..1): planted for the first half, the
    ankle moving back at an even pace; then swinging forward, the knee bent to lift the foot."""
    if phase < 0.5:
        ahead = REACH * (1 - 4 * phase)
        return thigh_for(ahead, STANCE_KNEE), STANCE_KNEE
    swing = (phase - 0.5) * 2
    thigh = -STRIDE_SWING + 2 * STRIDE_SWING * (1 - math.cos(math.pi * swing)) / 2
    return thigh, STANCE_KNEE + 50 * math.sin(math.pi * swing)


def walk_pose(phase):
    """One pose of the walk: the legs half a cycle apart, the arms swinging against them."""
    right, left = leg_at(phase), leg_at((phase + 0.5) % 1)
    return (right, left), ((-0.85 * right[0], 18), (-0.85 * left[0], 18))


out = kit.out_dir()
figure(out, "pedestrian", ((0, 0), (0, 0)), ((3, 8), (3, 8)))
print("walk cycle: %.4f m, %.4f m a pose" % (WALK_CYCLE, WALK_CYCLE / WALK_POSES))
for step in range(WALK_POSES):
    legs, arms = walk_pose(step / WALK_POSES)
    figure(out, "pedestrian_walk_%d" % step, legs, arms)
figure(out, "pedestrian_sit", ((90, 90), (90, 90)), ((12, 55), (12, 55)), hip_y=0.5)
figure(out, "pedestrian_talk", ((4, 2), (-2, 2)), ((18, 75), (4, 20)))
figure(out, "pedestrian_wave", ((0, 0), (0, 0)), ((168, 12), (3, 8)))

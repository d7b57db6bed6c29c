"""The city's textures, drawn with numpy: the ground's (written as PNG to data/textures/) and the
facades' (embedded in the building models by buildings.py).

Every texture tiles: noise is periodic, and markings, joints and windows repeat at the edges.
Images are float arrays of rows (top first) x columns x RGB in 0..1.
"""
import struct
import zlib

import numpy as np


def rng(seed):
    return np.random.default_rng(seed)


def periodic_noise(r, height, width, cells_y, cells_x):
    """Smooth value noise in 0..1 that wraps at every edge."""
    grid = r.random((cells_y, cells_x))
    ys = np.arange(height) * cells_y / height
    xs = np.arange(width) * cells_x / width
    y0 = np.floor(ys).astype(int)
    x0 = np.floor(xs).astype(int)
    fy = ys - y0
    fx = xs - x0
    fy = fy * fy * (3 - 2 * fy)
    fx = fx * fx * (3 - 2 * fx)
    y1 = (y0 + 1) % cells_y
    x1 = (x0 + 1) % cells_x
    a = grid[np.ix_(y0, x0)]
    b = grid[np.ix_(y0, x1)]
    c = grid[np.ix_(y1, x0)]
    d = grid[np.ix_(y1, x1)]
    top = a + (b - a) * fx[None, :]
    bottom = c + (d - c) * fx[None, :]
    return top + (bottom - top) * fy[:, None]


def fbm(r, height, width, cells=4, octaves=4):
    total = np.zeros((height, width))
    weight, norm = 1.0, 0.0
    for i in range(octaves):
        k = cells * (2 ** i)
        total += weight * periodic_noise(r, height, width, min(k, height), min(k, width))
        norm += weight
        weight *= 0.5
    return total / norm


def colour(rgb, height, width):
    out = np.empty((height, width, 3))
    out[:, :] = rgb
    return out


def shade(img, factor):
    return img * factor[:, :, None]


def paint(img, mask, rgb):
    """Lays a colour over the image where mask (0..1) says."""
    m = np.clip(mask, 0, 1)[:, :, None]
    return img * (1 - m) + np.asarray(rgb)[None, None, :] * m


def band(coords, start, end):
    """1 inside [start, end) of a coordinate array, else 0."""
    return ((coords >= start) & (coords < end)).astype(float)


def rect_mask(h, w, px_per_m_y, px_per_m_x, x0, x1, y0, y1):
    """A rectangle in metres from the image's top left."""
    ys = (np.arange(h) + 0.5) / px_per_m_y
    xs = (np.arange(w) + 0.5) / px_per_m_x
    return band(ys, y0, y1)[:, None] * band(xs, x0, x1)[None, :]


# ---------------------------------------------------------------------------------------------
# Ground


def asphalt_base(r, h, w):
    grain = r.random((h, w))
    speckle = (grain > 0.985) * 0.12 - (grain < 0.02) * 0.06
    patches = fbm(r, h, w, cells=3, octaves=3)
    img = colour((0.33, 0.335, 0.345), h, w)
    img = shade(img, 0.82 + 0.3 * patches + 0.12 * (grain - 0.5))
    img += speckle[:, :, None]
    return img


def cracks(r, img, count, length, darkness=0.75):
    h, w = img.shape[:2]
    for _ in range(count):
        y, x = r.random() * h, r.random() * w
        angle = r.random() * np.pi * 2
        for _ in range(length):
            angle += r.normal() * 0.35
            y = (y + np.sin(angle)) % h
            x = (x + np.cos(angle)) % w
            img[int(y), int(x)] *= darkness
    return img


def worn(r, h, w, strength=0.35):
    """A paint mask's wear: mostly 1, patchy where tyres rub it off."""
    return np.clip(1 - strength * fbm(r, h, w, cells=16, octaves=2) * 1.6, 0, 1)


def street(size=512, road=14.0):
    """A 14 m stretch of street: columns run along it, rows across from kerb to kerb. Kerb
    stones and a gutter at both edges, edge lines, the wheel tracks of both lanes, a dashed
    centre line (two dashes per stretch) and cracks."""
    r = rng(11)
    img = asphalt_base(r, size, size)
    ppm = size / road
    across = (np.arange(size) + 0.5) / ppm  # metres from the top kerb
    along = (np.arange(size) + 0.5) / ppm
    # Wheel tracks: smoother, darker bands 0.9 m either side of each lane's middle.
    tracks = np.zeros(size)
    for lane in (road / 2 - 3.5, road / 2 + 3.5):
        for side in (-0.9, 0.9):
            tracks += np.exp(-((across - lane - side) ** 2) / (2 * 0.25 ** 2))
    img = shade(img, 1 - 0.1 * tracks[:, None] * np.ones((1, size)))
    img = cracks(r, img, 8, 120)
    wear = worn(r, size, size)
    white = (0.86, 0.86, 0.82)
    edge = (band(across, 0.55, 0.7) + band(across, road - 0.7, road - 0.55))[:, None]
    img = paint(img, edge * np.ones((1, size)) * wear, white)
    dash = ((along % 7.0) < 3.0).astype(float)[None, :]
    centre = band(across, road / 2 - 0.08, road / 2 + 0.08)[:, None]
    img = paint(img, centre * dash * wear, white)
    # The gutter and the kerb stones, 1 m long, with dark joints.
    gutter = (band(across, 0.3, 0.45) + band(across, road - 0.45, road - 0.3))[:, None]
    img = shade(img, 1 - 0.35 * gutter[:, 0][:, None] * np.ones((1, size)))
    kerb = (band(across, 0, 0.3) + band(across, road - 0.3, road))[:, None] * np.ones((1, size))
    stone = colour((0.6, 0.6, 0.58), size, size)
    stone = shade(stone, 0.85 + 0.25 * fbm(r, size, size, cells=8, octaves=3))
    joints = ((along % 1.0) < 0.03).astype(float)[None, :] * np.ones((size, 1))
    stone = shade(stone, 1 - 0.5 * joints)
    img = img * (1 - kerb[:, :, None]) + stone * kerb[:, :, None]
    return np.clip(img, 0, 1)


def crossing(size=512, road=14.0):
    """A crossing's square of asphalt: zebra stripes along its four edges and an oil stain in
    the middle, where cars wait."""
    r = rng(12)
    img = asphalt_base(r, size, size)
    ppm = size / road
    m = (np.arange(size) + 0.5) / ppm
    img = cracks(r, img, 10, 140)
    wear = worn(r, size, size, 0.45)
    white = (0.88, 0.88, 0.84)
    stripes_x = ((m % 1.1) < 0.55).astype(float)
    inner = band(m, 3.0, road - 3.0)
    zebra = np.zeros((size, size))
    near, far = band(m, 0.3, 2.7), band(m, road - 2.7, road - 0.3)
    for edge in (near, far):
        zebra += edge[:, None] * (stripes_x * inner)[None, :]
        zebra += (stripes_x * inner)[:, None] * edge[None, :]
    img = paint(img, np.clip(zebra, 0, 1) * wear, white)
    yy, xx = np.meshgrid(m - road / 2, m - road / 2, indexing="ij")
    stain = np.exp(-(xx ** 2 + (yy * 1.6) ** 2) / 6.0) * fbm(r, size, size, cells=6, octaves=2)
    img = shade(img, 1 - 0.35 * stain)
    return np.clip(img, 0, 1)


def paving(size=256, tile=3.0):
    """A 3 m square of pavement: slabs of 0.75 m with joints, each slab its own shade, stains."""
    r = rng(13)
    ppm = size / tile
    m = (np.arange(size) + 0.5) / ppm
    slab = 0.75
    n = int(round(tile / slab))
    shades = 0.9 + 0.14 * r.random((n, n))
    iy = np.minimum((m // slab).astype(int), n - 1)
    img = colour((0.62, 0.615, 0.6), size, size)
    img = shade(img, shades[np.ix_(iy, iy)])
    img = shade(img, 0.88 + 0.2 * fbm(r, size, size, cells=4, octaves=4))
    grain = r.random((size, size))
    img = shade(img, 0.95 + 0.1 * grain)
    joint = ((m % slab) < 0.025).astype(float)
    joints = np.maximum(joint[:, None], joint[None, :])
    img = shade(img, 1 - 0.45 * joints)
    stains = np.clip(fbm(r, size, size, cells=3, octaves=3) - 0.62, 0, 1) * 2.2
    img = shade(img, 1 - 0.4 * stains)
    return np.clip(img, 0, 1)


def fields(size=256, fields_across=5, snow=False):
    """The farmland round the city, seen from above: a patchwork of fields (grass, young and
    ripe crops, ploughed earth), each with its rows in its own direction, and hedges between.
    The field edges fall on the texture's edges, so it tiles. Under snow the same fields lie
    white, their rows showing as faint ridges, the hedges dark and frosted."""
    r = rng(17)
    crops = [(0.3, 0.4, 0.2), (0.36, 0.44, 0.22), (0.52, 0.5, 0.3), (0.4, 0.33, 0.24),
             (0.27, 0.36, 0.19), (0.46, 0.47, 0.28)]

    def cuts():
        w = 0.6 + r.random(fields_across)
        edges = np.concatenate([[0], np.cumsum(w / w.sum())]) * size
        return np.round(edges).astype(int)

    xs, ys = cuts(), cuts()
    img = np.zeros((size, size, 3))
    yy, xx = np.mgrid[0:size, 0:size].astype(float)
    for j in range(fields_across):
        for i in range(fields_across):
            y0, y1, x0, x1 = ys[j], ys[j + 1], xs[i], xs[i + 1]
            rgb = np.asarray(crops[r.integers(len(crops))])
            angle = r.random() * np.pi
            along = xx[y0:y1, x0:x1] * np.cos(angle) + yy[y0:y1, x0:x1] * np.sin(angle)
            rows = 0.92 + 0.08 * np.sin(along * (0.9 + 0.6 * r.random()))
            img[y0:y1, x0:x1] = rgb[None, None, :] * rows[:, :, None]
    drifts = 0.85 + 0.3 * fbm(r, size, size, cells=6, octaves=4)
    if snow:
        lit = img.mean(axis=2) / 0.4  # the rows' ridges, about 1
        img = np.asarray((0.86, 0.88, 0.92))[None, None, :] * (0.9 + 0.1 * lit[:, :, None])
        img = shade(img, 0.94 + 0.12 * (drifts - 1))
    else:
        img = shade(img, drifts)
    hedge = np.zeros((size, size))
    for e in xs[:-1]:
        hedge[:, max(e - 2, 0):e + 2] = 1
    for e in ys[:-1]:
        hedge[max(e - 2, 0):e + 2, :] = 1
    hedge[:, size - 2:] = 1
    hedge[size - 2:, :] = 1
    bushes = 0.7 + 0.3 * fbm(r, size, size, cells=32, octaves=2)
    img = paint(img, hedge * bushes, (0.34, 0.4, 0.36) if snow else (0.12, 0.24, 0.1))
    return np.clip(img, 0, 1)


# ---------------------------------------------------------------------------------------------
# Facades: each texture covers `bays` x `floors` windows; its glow map is white on the glass.


def window_glass(r, h, w, tint):
    """Glass: a reflection gradient from the sky above to darker below, with a soft streak."""
    ys = np.linspace(0, 1, h)[:, None]
    xs = np.linspace(0, 1, w)[None, :]
    sky = 0.75 + 0.35 * (1 - ys) + 0.15 * np.exp(-((xs - ys * 0.6 - 0.2) ** 2) / 0.01)
    return np.asarray(tint)[None, None, :] * sky[:, :, None]


def facade(kind, size=256):
    """The facade texture of a building kind and its glow map (where lit windows shine)."""
    r = rng({"office": 21, "brick": 22, "plaster": 23}[kind])
    img, glow = {"office": _office, "brick": _brick, "plaster": _plaster}[kind](r, size)
    return np.clip(img, 0, 1), np.clip(glow, 0, 1)


def _windows(r, img, glow, size, bays, floors, bay_w, floor_h, win_w, win_h, sill, frame_rgb,
             glass_rgb, frame=0.07, muntin=True, curtains=True):
    ppx, ppy = size / (bays * bay_w), size / (floors * floor_h)
    for f in range(floors):
        for b in range(bays):
            x0 = b * bay_w + (bay_w - win_w) / 2
            y0 = f * floor_h + (floor_h - win_h) - sill
            outer = rect_mask(size, size, ppy, ppx, x0 - frame, x0 + win_w + frame, y0 - frame,
                              y0 + win_h + frame)
            img = paint(img, outer, frame_rgb)
            inner = rect_mask(size, size, ppy, ppx, x0, x0 + win_w, y0, y0 + win_h)
            ys, xs = np.nonzero(inner)
            gh, gw = ys.max() - ys.min() + 1, xs.max() - xs.min() + 1
            tint = np.asarray(glass_rgb) * (0.85 + 0.3 * r.random())
            pane = window_glass(r, gh, gw, tint)
            if curtains and r.random() < 0.5:  # drawn curtains or blinds
                c = np.asarray([0.75, 0.7, 0.6]) * (0.7 + 0.3 * r.random())
                cut = int(gh * r.uniform(0.2, 0.7))
                pane[:cut] = pane[:cut] * 0.3 + c * 0.7
            img[ys.min():ys.max() + 1, xs.min():xs.max() + 1] = pane
            light = np.asarray([1.0, 0.86, 0.62]) * r.uniform(0.75, 1.0)
            glow[ys.min():ys.max() + 1, xs.min():xs.max() + 1] = light
            if muntin:
                mid_x = rect_mask(size, size, ppy, ppx, x0 + win_w / 2 - 0.03,
                                  x0 + win_w / 2 + 0.03, y0, y0 + win_h)
                mid_y = rect_mask(size, size, ppy, ppx, x0, x0 + win_w, y0 + win_h * 0.35 - 0.03,
                                  y0 + win_h * 0.35 + 0.03)
                bars = np.clip(mid_x + mid_y, 0, 1)
                img = paint(img, bars, frame_rgb)
                glow = glow * (1 - bars[:, :, None])
            sill_mask = rect_mask(size, size, ppy, ppx, x0 - 0.12, x0 + win_w + 0.12,
                                  y0 + win_h + frame, y0 + win_h + frame + 0.1)
            img = paint(img, sill_mask, (0.8, 0.79, 0.76))
    return img, glow


def _office(r, size):
    """Two bays of 3 m by two floors of 3.6 m of a glass tower: dark mullions, a pale spandrel
    panel under each floor's glass."""
    bays, floors, bay_w, floor_h = 2, 2, 3.0, 3.6
    ppx, ppy = size / (bays * bay_w), size / (floors * floor_h)
    img = colour((0.3, 0.32, 0.35), size, size)
    glow = np.zeros((size, size, 3))
    for f in range(floors):
        for b in range(bays):
            x0, y0 = b * bay_w + 0.08, f * floor_h + 0.05
            glass = rect_mask(size, size, ppy, ppx, x0, x0 + bay_w - 0.16, y0, y0 + 2.6)
            ys, xs = np.nonzero(glass)
            tint = np.asarray([0.2, 0.3, 0.4]) * (0.85 + 0.3 * r.random())
            pane = window_glass(r, ys.max() - ys.min() + 1, xs.max() - xs.min() + 1, tint)
            if r.random() < 0.4:  # blinds down
                cut = int(pane.shape[0] * r.uniform(0.3, 0.8))
                rows = (np.arange(cut) % 4 < 2)[:, None, None]
                pane[:cut] = np.where(rows, 0.62, 0.5) * np.asarray([0.9, 0.9, 0.88])
            img[ys.min():ys.max() + 1, xs.min():xs.max() + 1] = pane
            light = np.asarray([0.95, 0.93, 0.85]) * r.uniform(0.8, 1.0)
            glow[ys.min():ys.max() + 1, xs.min():xs.max() + 1] = light
            spandrel = rect_mask(size, size, ppy, ppx, x0, x0 + bay_w - 0.16, y0 + 2.72,
                                 y0 + floor_h - 0.1)
            img = paint(img, spandrel, (0.7, 0.72, 0.74))
    img = shade(img, 0.92 + 0.12 * fbm(r, size, size, cells=4, octaves=3))
    return img, glow


def _brick(r, size):
    """Two bays of 3.4 m by two floors of 3.4 m of red brick, white framed sash windows with
    stone sills."""
    bays, floors, bay_w, floor_h = 2, 2, 3.4, 3.4
    ppx, ppy = size / (bays * bay_w), size / (floors * floor_h)
    ys = (np.arange(size) + 0.5) / ppy
    xs = (np.arange(size) + 0.5) / ppx
    course = np.floor(ys / 0.17).astype(int)
    offset = (course % 2) * 0.2
    brick_x = np.floor((xs[None, :] + offset[:, None]) / 0.4).astype(int)
    ids = (course[:, None] * 131 + brick_x * 17) % 97
    tones = 0.8 + 0.35 * (r.random(97)[ids])
    img = colour((0.55, 0.27, 0.2), size, size)
    img = shade(img, tones)
    mortar = (((ys % 0.17) < 0.035)[:, None] |
              (((xs[None, :] + offset[:, None]) % 0.4) < 0.035))
    img = paint(img, mortar.astype(float), (0.68, 0.64, 0.58))
    img = shade(img, 0.9 + 0.15 * fbm(r, size, size, cells=4, octaves=3))
    glow = np.zeros((size, size, 3))
    img, glow = _windows(r, img, glow, size, bays, floors, bay_w, floor_h, 1.3, 1.8, 0.7,
                         (0.92, 0.92, 0.9), (0.2, 0.24, 0.3))
    return img, glow


def _plaster(r, size):
    """Two bays of 3.2 m by two floors of 3 m of painted render with a floor band, wide windows
    and rain streaks under the sills."""
    bays, floors, bay_w, floor_h = 2, 2, 3.2, 3.0
    ppx, ppy = size / (bays * bay_w), size / (floors * floor_h)
    img = colour((0.86, 0.82, 0.72), size, size)
    img = shade(img, 0.9 + 0.14 * fbm(r, size, size, cells=6, octaves=4))
    ys = (np.arange(size) + 0.5) / ppy
    floor_band = ((ys % floor_h) > floor_h - 0.18).astype(float)[:, None] * np.ones((1, size))
    img = paint(img, floor_band, (0.7, 0.68, 0.63))
    streaks = periodic_noise(r, size, size, 2, 48) * 0.5 + 0.5
    img = shade(img, 1 - 0.12 * np.clip(streaks - 0.6, 0, 1) * 2)
    glow = np.zeros((size, size, 3))
    img, glow = _windows(r, img, glow, size, bays, floors, bay_w, floor_h, 1.6, 1.5, 0.8,
                         (0.95, 0.95, 0.95), (0.22, 0.26, 0.3), muntin=True)
    return img, glow


def shopfront(size=256):
    """One shop, 6 m wide by 3.6 m high: a display window with goods on shelves, a glazed door
    at its right, a dark frame. Its glow map lights the window and door."""
    r = rng(31)
    w_m, h_m = 6.0, 3.6
    ppx, ppy = size / w_m, size / h_m
    img = colour((0.16, 0.17, 0.18), size, size)
    glow = np.zeros((size, size, 3))
    win = rect_mask(size, size, ppy, ppx, 0.25, 4.45, 0.35, 3.2)
    door = rect_mask(size, size, ppy, ppx, 4.7, 5.75, 0.6, 3.6)
    for m, tint in ((win, (0.28, 0.33, 0.38)), (door, (0.24, 0.28, 0.32))):
        ys, xs = np.nonzero(m)
        pane = window_glass(r, ys.max() - ys.min() + 1, xs.max() - xs.min() + 1, tint)
        img[ys.min():ys.max() + 1, xs.min():xs.max() + 1] = pane
        glow[ys.min():ys.max() + 1, xs.min():xs.max() + 1] = (1.0, 0.92, 0.75)
    # Goods: rows of coloured boxes on two shelves behind the glass.
    for shelf_y in (1.6, 2.5):
        shelf = rect_mask(size, size, ppy, ppx, 0.25, 4.45, shelf_y, shelf_y + 0.06)
        img = paint(img, shelf, (0.75, 0.72, 0.66))
        x = 0.4
        while x < 4.2:
            wide, tall = r.uniform(0.2, 0.45), r.uniform(0.25, 0.6)
            good = rect_mask(size, size, ppy, ppx, x, x + wide, shelf_y - tall, shelf_y)
            c = r.choice([(0.8, 0.3, 0.25), (0.25, 0.5, 0.75), (0.9, 0.75, 0.3), (0.4, 0.65, 0.35),
                          (0.85, 0.85, 0.82)])
            img = paint(img, good * 0.85, c)
            x += wide + r.uniform(0.05, 0.2)
    handle = rect_mask(size, size, ppy, ppx, 4.85, 4.9, 1.8, 2.4)
    img = paint(img, handle, (0.8, 0.8, 0.8))
    stall = rect_mask(size, size, ppy, ppx, 0.25, 4.45, 3.05, 3.2)  # stall riser, unlit
    img = paint(img, stall, (0.3, 0.3, 0.32))
    glow = glow * (1 - stall[:, :, None])
    return np.clip(img, 0, 1), np.clip(glow, 0, 1)


def corrugated(size=256):
    """6 m by 6 m of ribbed steel cladding in a pale grey-green, with dirt rising from the
    ground and rust at the joints."""
    r = rng(41)
    ppm = size / 6.0
    xs = (np.arange(size) + 0.5) / ppm
    ys = (np.arange(size) + 0.5) / ppm
    rib = 0.5 + 0.5 * np.cos(xs / 0.2 * 2 * np.pi)
    img = colour((0.55, 0.6, 0.58), size, size)
    img = shade(img, (0.78 + 0.3 * rib)[None, :] * np.ones((size, 1)))
    img = shade(img, 0.9 + 0.15 * fbm(r, size, size, cells=4, octaves=3))
    seam = ((ys % 3.0) < 0.05).astype(float)[:, None] * np.ones((1, size))
    img = paint(img, seam * 0.7, (0.42, 0.3, 0.22))
    return np.clip(img, 0, 1)


# ---------------------------------------------------------------------------------------------
# PNG


def normal_map(img, strength, grain=0.0, seed=29):
    """A tangent-space normal map (x right, y up the image, z out) of an image's relief, read
    from its brightness: dark joints and cracks are hollows, paint and kerb stones stand proud.
    `grain` adds a fine roughness of its own. Tiles as the image does."""
    h = img[:, :, 0] * 0.3 + img[:, :, 1] * 0.59 + img[:, :, 2] * 0.11
    if grain > 0:
        h = h + grain * rng(seed).random(h.shape)
    dx = (np.roll(h, -1, axis=1) - np.roll(h, 1, axis=1)) * 0.5
    dy = (np.roll(h, -1, axis=0) - np.roll(h, 1, axis=0)) * 0.5  # rows go down the image
    n = np.stack([-dx * strength, dy * strength, np.ones_like(h)], axis=2)
    n /= np.linalg.norm(n, axis=2, keepdims=True)
    return n * 0.5 + 0.5


def halved(normals):
    """A normal map at half the size: each 2 x 2 pixels' normals averaged, made unit again."""
    h, w = normals.shape[:2]
    n = (normals * 2 - 1).reshape(h // 2, 2, w // 2, 2, 3).mean(axis=(1, 3))
    n /= np.linalg.norm(n, axis=2, keepdims=True)
    return n * 0.5 + 0.5


def write_png(path, img):
    """An RGB PNG (8 bits), written without any imaging library."""
    data = (np.clip(img, 0, 1) * 255 + 0.5).astype(np.uint8)
    h, w = data.shape[:2]
    raw = b"".join(b"\x00" + data[y].tobytes() for y in range(h))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))

"""What a collage shows of its photos and of their labelled faces.

Every tool's collage is reduced to placements: for each photo shown, the part
of the photo drawn (`source`, in the photo's pixels), the canvas rectangle it is
scaled into (`drawn`) and the part of the photo that stays visible (`visible`,
in the photo's pixels). The peers' placements follow their own rules (montage's
cover resize and centre crop per tile, PhotoCollage's cells, crops and
borders); plexa's come from its --json records. Rectangles are (x, y, w, h).
"""
import csv
import math
import os

DISTORTION_LIMIT = 0.02   # a photo is distorted when its x and y scales differ by more
EDGE_SLACK = 1.0          # pixels of a face box past the visible edge still counted whole


# Rectangles -------------------------------------------------------------------

def intersect(a, b):
    x0, y0 = max(a[0], b[0]), max(a[1], b[1])
    x1, y1 = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return (x0, y0, x1 - x0, y1 - y0) if x1 > x0 and y1 > y0 else None


def area(r):
    return r[2] * r[3] if r else 0.0


def union_area(rects):
    """Area covered by the union of `rects`, by compressing their edges."""
    rects = [r for r in rects if r and r[2] > 0 and r[3] > 0]
    xs = sorted({v for r in rects for v in (r[0], r[0] + r[2])})
    ys = sorted({v for r in rects for v in (r[1], r[1] + r[3])})
    total = 0.0
    for x0, x1 in zip(xs, xs[1:]):
        for y0, y1 in zip(ys, ys[1:]):
            if any(r[0] <= x0 and x1 <= r[0] + r[2] and r[1] <= y0 and y1 <= r[1] + r[3] for r in rects):
                total += (x1 - x0) * (y1 - y0)
    return total


def scaled(r, sx, sy):
    return (r[0] * sx, r[1] * sy, r[2] * sx, r[3] * sy)


def face_state(face, visible, hidden=()):
    """'whole' when the face box lies inside `visible` (within EDGE_SLACK) and
    under none of the `hidden` parts, 'lost' when none of it shows, else 'cut'."""
    part = intersect(face, visible) if visible else None
    if not part:
        return "lost"
    covered = [c for c in (intersect(part, h) for h in hidden) if c and c[2] > EDGE_SLACK and c[3] > EDGE_SLACK]
    if covered and union_area(covered) >= area(part) * (1 - 1e-9):
        return "lost"
    inside = (face[0] >= visible[0] - EDGE_SLACK and face[1] >= visible[1] - EDGE_SLACK and
              face[0] + face[2] <= visible[0] + visible[2] + EDGE_SLACK and
              face[1] + face[3] <= visible[1] + visible[3] + EDGE_SLACK)
    return "whole" if inside and not covered else "cut"


def distortion(drawn, source):
    """How far the x scale of source -> drawn is from its y scale (0 = one scale)."""
    return abs((drawn[2] / source[2]) / (drawn[3] / source[3]) - 1.0)


def to_canvas(rect, drawn, source):
    """`rect` in photo pixels mapped through the source -> drawn scaling."""
    sx, sy = drawn[2] / source[2], drawn[3] / source[3]
    return (drawn[0] + (rect[0] - source[0]) * sx, drawn[1] + (rect[1] - source[1]) * sy, rect[2] * sx, rect[3] * sy)


def to_photo(rect, drawn, source):
    """`rect` on the canvas mapped back into photo pixels."""
    sx, sy = source[2] / drawn[2], source[3] / drawn[3]
    return (source[0] + (rect[0] - drawn[0]) * sx, source[1] + (rect[1] - drawn[1]) * sy, rect[2] * sx, rect[3] * sy)


class Placement:
    """One photo as a collage shows it; `size` is the photo's (width, height) in
    the pixels `source`, `visible` and `hidden` are given in. `hidden` lists
    parts of `visible` that other photos cover after all."""

    def __init__(self, photo, size, drawn, source, visible, hidden=()):
        self.photo, self.size, self.drawn, self.source, self.visible = photo, size, drawn, source, visible
        self.hidden = list(hidden)

    def shown_area(self):
        if not self.visible:
            return 0.0
        return area(self.visible) - union_area([intersect(self.visible, h) for h in self.hidden])


# The labelled set --------------------------------------------------------------

class LabelledSet:
    """photos.csv and faces.csv of a set folder: photo name -> file, upright
    size, labelled face boxes in pixels of that size."""

    def __init__(self, folder):
        self.folder = folder
        self.files, self.sizes, self.faces, self.names = {}, {}, {}, []
        with open(os.path.join(folder, "photos.csv")) as photos:
            for row in csv.DictReader(photos):
                name = row["photo"]
                self.names.append(name)
                self.files[name] = row["file"] if os.path.isabs(row["file"]) else os.path.join(folder, row["file"])
                self.sizes[name] = (int(row["width"]), int(row["height"]))
                self.faces[name] = []
        with open(os.path.join(folder, "faces.csv")) as faces:
            for row in csv.DictReader(faces):
                self.faces[row["photo"]].append(tuple(float(row[k]) for k in ("x", "y", "width", "height")))

    def faces_in(self, name, size):
        """The photo's labelled faces in pixels of the photo at `size`."""
        width, height = self.sizes[name]
        return [scaled(face, size[0] / width, size[1] / height) for face in self.faces[name]]


# Scores ------------------------------------------------------------------------

def score(labelled, names, placements, canvas):
    """Counts for one collage of the photos `names` on a canvas (width, height)."""
    shown = {p.photo: p for p in placements}
    result = {"faces": 0, "whole": 0, "cut": 0, "lost": 0, "photos": len(names), "distorted": 0,
              "max_distortion": 0.0, "share": 0.0}
    for name in names:
        placement = shown.get(name)
        faces = labelled.faces_in(name, placement.size) if placement else labelled.faces[name]
        for face in faces:
            result[face_state(face, placement.visible, placement.hidden) if placement else "lost"] += 1
        result["faces"] += len(faces)
        if placement:
            skew = distortion(placement.drawn, placement.source)
            result["max_distortion"] = max(result["max_distortion"], skew)
            result["distorted"] += skew > DISTORTION_LIMIT
            result["share"] += placement.shown_area() / (placement.size[0] * placement.size[1]) / len(names)
    frame = (0, 0, canvas[0], canvas[1])
    seen = [intersect(frame, to_canvas(p.visible, p.drawn, p.source)) for p in placements if p.visible]
    result["coverage"] = union_area(seen) / (canvas[0] * canvas[1])
    return result


# ImageMagick montage (fill) ---------------------------------------------------

def montage_grid(count, canvas, sizes):
    """Columns and rows a person would give montage for `count` photos: no empty
    row or column, tiles whose shape is nearest the photos' mean shape."""
    mean = sum(math.log(w / h) for w, h in sizes) / len(sizes)
    grids = [(c, -(-count // c)) for c in range(1, count + 1)]
    grids = [(c, r) for c, r in grids if c * (r - 1) < count and (c - 1) * r < count]
    return min(grids, key=lambda g: (abs(math.log((canvas[0] // g[0]) / (canvas[1] // g[1])) - mean), g[0] * g[1]))


def montage_placements(names, sizes, canvas, grid):
    """`-resize TWxTH^ -gravity center -extent TWxTH -tile CxR -geometry +0+0`:
    each photo scaled (each side rounded) until it covers its tile, then
    centre-cropped to the tile; tiles in raster order."""
    tile_w, tile_h = canvas[0] // grid[0], canvas[1] // grid[1]
    placements = []
    for i, (name, (w, h)) in enumerate(zip(names, sizes)):
        factor = max(tile_w / w, tile_h / h)
        new_w, new_h = math.floor(w * factor + 0.5), math.floor(h * factor + 0.5)
        sx, sy = new_w / w, new_h / h
        crop = ((new_w - tile_w) // 2, (new_h - tile_h) // 2, tile_w, tile_h)
        source = (crop[0] / sx, crop[1] / sy, tile_w / sx, tile_h / sy)
        drawn = ((i % grid[0]) * tile_w, (i // grid[0]) * tile_h, tile_w, tile_h)
        placements.append(Placement(name, (w, h), drawn, source, source))
    return placements


# PhotoCollage -------------------------------------------------------------------

def photocollage_placements(layout, name_of, sizes):
    """Placements from the cells PhotoCollage laid out (the driver's "cells":
    file, x, y, w, h on a page of "width" x "height", borders "border" wide)
    with its renderer's rules: the photo resized (each side rounded) to cover
    its cell, centre-cropped to it, pasted at the cell's rounded corner; then
    borders drawn over the page's edges (a full border) and between cells (half
    a border on each side)."""
    page_w, page_h, border = layout["width"], layout["height"], layout["border"]
    placements = []
    for cell in layout["cells"]:
        name = photo_named(name_of, cell["file"])
        w, h = sizes[name]
        cx, cy, cw, ch = cell["x"], cell["y"], cell["w"], cell["h"]
        shape = w * ch - h * cw
        if shape > 0:
            new_w, new_h = round(ch * w / h), round(ch)
            left = round((new_w - cw) * 0.5)
            crop = (left, 0, round(new_w - (new_w - cw) * 0.5) - left, round(ch))
        elif shape < 0:
            new_w, new_h = round(cw), round(cw * h / w)
            top = round((new_h - ch) * 0.5)
            crop = (0, top, round(cw), round(new_h - (new_h - ch) * 0.5) - top)
        else:
            new_w, new_h = round(cw), round(ch)
            crop = (0, 0, new_w, new_h)
        sx, sy = new_w / w, new_h / h
        source = (crop[0] / sx, crop[1] / sy, crop[2] / sx, crop[3] / sy)
        drawn = (round(cx), round(cy), crop[2], crop[3])

        def inset(edge, page_edge):
            return border if abs(edge - page_edge) < 0.5 else border / 2

        x0, y0 = cx + inset(cx, 0), cy + inset(cy, 0)
        x1, y1 = cx + cw - inset(cx + cw, page_w), cy + ch - inset(cy + ch, page_h)
        shows = intersect(drawn, (x0, y0, x1 - x0, y1 - y0))
        placements.append(Placement(name, (w, h), drawn, source, to_photo(shows, drawn, source) if shows else None))
    return placements


# plexa ------------------------------------------------------------------------------

def rect_of(record):
    return (record["x"], record["y"], record["width"], record["height"])


def seam_hidden(cell, others):
    """The parts of `cell` that the `others` cover when every overlap is split
    at its middle, across the axis along which the two overlap least: the half
    of each overlap on the other cell's side."""
    hidden = []
    for other in others:
        common = intersect(cell, other)
        if not common:
            continue
        x, y, w, h = common
        if w <= h:   # side by side
            toward_other = other[0] + other[2] / 2 > cell[0] + cell[2] / 2
            hidden.append((x + w / 2, y, w / 2, h) if toward_other else (x, y, w / 2, h))
        else:
            toward_other = other[1] + other[3] / 2 > cell[1] + cell[3] / 2
            hidden.append((x, y + h / 2, w, h / 2) if toward_other else (x, y, w, h / 2))
    return hidden


def photo_named(name_of, path):
    return name_of.get(path) or name_of[os.path.realpath(path)]


def plexa_placements(report, name_of):
    """Placements from `plexa create --json`, and which records they were read
    from: "drawn/source/visible" when the records carry them, else
    "cell/roi" (the ROI scaled into the cell, each overlap of cells split at
    its middle)."""
    photos = report["photos"]
    if all("visible" in p and "drawn" in p and "source" in p for p in photos):
        return [Placement(photo_named(name_of, p["path"]), (p["image"]["width"], p["image"]["height"]), rect_of(p["drawn"]),
                          rect_of(p["source"]), rect_of(p["visible"]) if p["visible"] else None)
                for p in photos], "drawn/source/visible"
    cells = [rect_of(p["cell"]) for p in photos]
    placements = []
    for i, p in enumerate(photos):
        source = rect_of(p["roi"])
        hidden = [to_photo(h, cells[i], source) for h in seam_hidden(cells[i], cells[:i] + cells[i + 1:])]
        placements.append(Placement(photo_named(name_of, p["path"]), (p["image"]["width"], p["image"]["height"]),
                                    cells[i], source, source, hidden))
    return placements, "cell/roi"

"""The crop rules and counts of scripts/compare --quality, on hand-worked cases."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import collage_quality as q  # noqa: E402


def close(test, actual, expected, places=6):
    test.assertEqual(len(actual), len(expected))
    for a, e in zip(actual, expected):
        test.assertAlmostEqual(a, e, places=places)


class Rectangles(unittest.TestCase):
    def test_face_states(self):
        visible = (10, 10, 100, 100)
        cases = [((20, 20, 30, 30), "whole"),
                 ((10.5, 9.5, 100, 100.5), "whole"),    # within the slack of every edge
                 ((100, 20, 30, 30), "cut"),
                 ((5, 5, 10, 10), "cut"),
                 ((111, 20, 30, 30), "lost"),
                 ((20, 200, 30, 30), "lost")]
        for face, state in cases:
            self.assertEqual(q.face_state(face, visible), state, face)
        self.assertEqual(q.face_state((20, 20, 30, 30), None), "lost")

    def test_hidden_parts_cut_or_lose_a_face(self):
        face, visible = (20, 20, 30, 30), (10, 10, 100, 100)
        cases = [([(40, 10, 70, 100)], "cut"),
                 ([(0, 0, 30, 200), (30, 0, 100, 200)], "lost"),   # hidden in two pieces
                 ([(10, 10, 10.5, 100)], "whole"),                 # overlapping it by the slack only
                 ([(200, 200, 10, 10)], "whole")]
        for hidden, state in cases:
            self.assertEqual(q.face_state(face, visible, hidden), state, hidden)

    def test_union_counts_overlaps_once(self):
        self.assertEqual(q.union_area([(0, 0, 10, 10), (5, 0, 10, 10), (100, 100, 0, 5), None]), 150)

    def test_distortion_compares_the_two_scales(self):
        self.assertAlmostEqual(q.distortion((0, 0, 200, 100), (0, 0, 100, 50)), 0.0)
        self.assertAlmostEqual(q.distortion((0, 0, 594, 960), (0, 0, 136, 258)), (594 / 136) / (960 / 258) - 1)

    def test_canvas_and_photo_mappings_invert(self):
        drawn, source = (100, 50, 400, 300), (20, 10, 200, 100)
        rect = (30, 20, 50, 40)
        close(self, q.to_canvas(rect, drawn, source), (120, 80, 100, 120))
        close(self, q.to_photo(q.to_canvas(rect, drawn, source), drawn, source), rect)


class Montage(unittest.TestCase):
    def test_grid_has_no_empty_line_and_suits_the_photos(self):
        portraits = [(600, 900)] * 4
        self.assertEqual(q.montage_grid(4, (1080, 1920), portraits), (2, 2))
        self.assertEqual(q.montage_grid(6, (1080, 1920), [(640, 480)] * 6), (2, 3))
        self.assertEqual(q.montage_grid(3, (1920, 1080), [(600, 900)] * 3), (3, 1))
        self.assertEqual(q.montage_grid(3, (1920, 1080), [(640, 480)] * 3), (2, 2))

    def test_cover_resize_and_centre_crop(self):
        # 1000 x 500 into a 540 x 640 tile: scaled by 1.28 to 1280 x 640, 370 px cut on each side.
        (first, second) = q.montage_placements(["a", "b"], [(1000, 500), (500, 1000)], (1080, 640), (2, 1))
        close(self, first.source, (370 / 1.28, 0, 540 / 1.28, 500))
        self.assertEqual(first.drawn, (0, 0, 540, 640))
        # 500 x 1000 is scaled by 1.08 to 540 x 1080: 220 px cut above and below.
        close(self, second.source, (0, 220 / 1.08, 500, 640 / 1.08))
        self.assertEqual(second.drawn, (540, 0, 540, 640))
        self.assertIs(first.visible, first.source)


class PhotoCollage(unittest.TestCase):
    def test_cells_lose_their_borders(self):
        # Two cells side by side on a 200 x 100 page with 10 px borders: each shows
        # 10 px less at the page's edges and 5 px less at the edge they share.
        layout = {"width": 200, "height": 100, "border": 10,
                  "cells": [{"file": "/a.jpg", "x": 0, "y": 0, "w": 100, "h": 100},
                            {"file": "/b.jpg", "x": 100, "y": 0, "w": 100, "h": 100}]}
        sizes = {"a": (400, 200), "b": (100, 100)}
        a, b = q.photocollage_placements(layout, {"/a.jpg": "a", "/b.jpg": "b"}, sizes)
        # a: 400 x 200 resized to 200 x 100 (too wide), the middle 100 x 100 kept.
        close(self, a.source, (100, 0, 200, 200))
        close(self, a.visible, (100 + 20, 20, 200 - 20 - 10, 200 - 40))
        close(self, b.source, (0, 0, 100, 100))
        close(self, b.visible, (5, 10, 100 - 5 - 10, 80))


class Plexa(unittest.TestCase):
    RECORD = {"path": "/p.jpg", "image": {"width": 100, "height": 50},
              "cell": {"x": 0, "y": 0, "width": 60, "height": 50}, "roi": {"x": 10, "y": 0, "width": 60, "height": 50}}

    def test_records_with_drawn_source_and_visible_are_taken_as_they_are(self):
        record = dict(self.RECORD, drawn={"x": 0, "y": 0, "width": 80, "height": 50},
                      source={"x": 0, "y": 0, "width": 80, "height": 50},
                      visible={"x": 5, "y": 0, "width": 60, "height": 50})
        (placement,), used = q.plexa_placements({"photos": [record]}, {"/p.jpg": "p"})
        self.assertEqual(used, "drawn/source/visible")
        self.assertEqual(placement.visible, (5, 0, 60, 50))
        self.assertEqual(placement.size, (100, 50))

    def test_older_records_split_each_overlap_of_cells_at_its_middle(self):
        right = {"path": "/r.jpg", "image": {"width": 100, "height": 50},
                 "cell": {"x": 40, "y": 0, "width": 60, "height": 50}, "roi": {"x": 0, "y": 0, "width": 60, "height": 50}}
        (left, other), used = q.plexa_placements({"photos": [self.RECORD, right]}, {"/p.jpg": "p", "/r.jpg": "r"})
        self.assertEqual(used, "cell/roi")
        # The cells overlap over x 40..60: the seam is at 50.
        self.assertEqual(left.visible, (10, 0, 60, 50))
        self.assertEqual(len(left.hidden), 1)
        close(self, left.hidden[0], (60, 0, 10, 50))
        self.assertEqual(len(other.hidden), 1)
        close(self, other.hidden[0], (0, 0, 10, 50))
        self.assertAlmostEqual(left.shown_area(), 50 * 50)


class Scores(unittest.TestCase):
    def test_one_collage(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "photos.csv"), "w") as photos:
                photos.write("photo,file,width,height\np,p.jpg,200,100\nr,/r.jpg,100,100\n")
            with open(os.path.join(folder, "faces.csv"), "w") as faces:
                faces.write("photo,x,y,width,height\np,20,20,20,20\np,150,20,20,20\nr,10,10,10,10\n")
            labelled = q.LabelledSet(folder)
        self.assertEqual(labelled.files["p"], os.path.join(folder, "p.jpg"))
        # p decoded at half size, its left half drawn at twice that size (its second
        # face is outside); r not shown at all.
        shown = q.Placement("p", (100, 50), (0, 0, 100, 100), (0, 0, 50, 50), (0, 0, 50, 50))
        result = q.score(labelled, ["p", "r"], [shown], (100, 200))
        self.assertEqual((result["faces"], result["whole"], result["cut"], result["lost"]), (3, 1, 0, 2))
        self.assertEqual(result["distorted"], 0)
        self.assertAlmostEqual(result["share"], (2500 / 5000) / 2)
        self.assertAlmostEqual(result["coverage"], 0.5)


if __name__ == "__main__":
    unittest.main()

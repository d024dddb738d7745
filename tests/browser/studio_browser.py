#!/usr/bin/python3
"""The studio page in a real headless Chromium, driven like a person would:
upload the sample photos and make a collage, swap by dragging, pan by dragging
inside a photo, zoom with the wheel, undo everything and redo it, download the
result and check it with `plexa info`. Each step saves a screenshot.

usage: studio_browser.py PLEXA PHOTO_FOLDER OUT_FOLDER
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

PLEXA, PHOTOS, OUT = sys.argv[1:4] if len(sys.argv) >= 4 else (None, None, None)
SAMPLES = ["messi5.jpg", "basketball1.png", "building.jpg", "fruits.jpg", "squirrel_cls.jpg", "leuvenA.jpg"]

# Pixels of an image URL (or of an <img> already shown), and comparisons of
# image regions, done inside the page so the browser's own decoder is used.
PIXEL_HELPERS = """
window.studioPixels = async (source) => {
  let image = source;
  if (typeof source === 'string') image = await createImageBitmap(await (await fetch(source)).blob());
  const canvas = new OffscreenCanvas(image.naturalWidth || image.width, image.naturalHeight || image.height);
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  return context.getImageData(0, 0, canvas.width, canvas.height);
};
window.studioSame = (a, b) => a.width === b.width && a.height === b.height &&
  a.data.every((value, k) => value === b.data[k]);
// Mean RGB of the central half of a rectangle of `image`.
window.studioCentreColour = (image, r) => {
  const sum = [0, 0, 0];
  let n = 0;
  for (let y = Math.round(r.y + r.height / 4); y < r.y + 3 * r.height / 4; y++)
    for (let x = Math.round(r.x + r.width / 4); x < r.x + 3 * r.width / 4; x++, n++)
      for (let c = 0; c < 3; c++) sum[c] += image.data[(y * image.width + x) * 4 + c];
  return sum.map((v) => v / n);
};
"""


def screenshot(driver, name):
    driver.save_screenshot(os.path.join(OUT, f"studio-browser-{name}.png"))


class StudioPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.downloads = tempfile.mkdtemp(prefix="plexa-studio-downloads-")
        cls.server = subprocess.Popen([PLEXA, "serve"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = cls.server.stdout.readline()
        match = re.search(r"(http://\S+/)", line)
        if not match:
            cls.server.kill()
            raise RuntimeError(f"plexa serve printed no address: {line!r} {cls.server.stderr.read()}")
        cls.address = match.group(1)
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                         "--window-size=1440,960", "--force-device-scale-factor=1"]:
            options.add_argument(argument)
        options.add_experimental_option("prefs", {"download.default_directory": cls.downloads})
        cls.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        cls.driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": cls.downloads})
        cls.driver.get(cls.address)
        cls.driver.execute_script(PIXEL_HELPERS)
        cls.edits = 0

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.terminate()
        cls.server.wait(timeout=30)
        shutil.rmtree(cls.downloads, ignore_errors=True)

    # ---- helpers ----------------------------------------------------------

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def js_async(self, body, *args):
        """Runs `body` (an async function body using `args`) and returns its value."""
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            f"(async (args) => {{ {body} }})(Array.from(arguments).slice(0, -1))"
            ".then(done, (e) => done({error: String(e)}));", *args)

    def version(self):
        return int(self.js("return Number(document.getElementById('frame').dataset.version || 0)"))

    def wait_idle_after(self, version):
        """Waits until the collage shown is newer than `version` and no request is pending."""
        WebDriverWait(self.driver, 60).until(
            lambda d: self.version() > version and d.find_element(By.ID, "busy").get_attribute("hidden"))

    def status(self):
        collage = self.js("return document.getElementById('frame').dataset.id")
        return self.js_async("return await (await fetch('/api/collages/' + args[0])).json();", collage)

    def records(self):
        return self.status()["collage"]["photos"]

    def cell(self, index):
        return self.driver.find_element(By.CSS_SELECTOR, f".cell[data-index='{index}']")

    def full_pixels(self, name):
        """Keeps the full PNG of the collage as window[name]; its size."""
        collage = self.js("return document.getElementById('frame').dataset.id")
        return self.js_async(
            "window[args[1]] = await studioPixels('/api/collages/' + args[0] + '/download?format=png');"
            "return [window[args[1]].width, window[args[1]].height];", collage, name)

    def same_full(self, a, b):
        return self.js(f"return studioSame(window['{a}'], window['{b}'])")

    # ---- the steps, in order ----------------------------------------------

    def test_1_upload_and_make(self):
        chooser = self.driver.find_element(By.ID, "files")
        chooser.send_keys("\n".join(os.path.join(PHOTOS, name) for name in SAMPLES))
        WebDriverWait(self.driver, 30).until(lambda d: "6 photos chosen" in d.find_element(By.ID, "chosen-note").text)
        # Four equal cells (the grid, its ROIs found without faces), seams not
        # blended: a swap exchanges what the cells show.
        self.driver.find_element(By.CSS_SELECTOR, ".preset[data-size='1080x1080']").click()
        self.driver.find_element(By.ID, "count").send_keys("4")
        self.driver.find_element(By.CSS_SELECTOR, "label.switch:has(#faces)").click()
        self.driver.find_element(By.CSS_SELECTOR, "label.switch:has(#blend)").click()
        self.driver.find_element(By.CSS_SELECTOR, "label.switch:has(#arrange)").click()
        self.driver.find_element(By.ID, "make").click()
        self.wait_idle_after(0)
        status = self.status()
        self.assertEqual(status["state"], "ready")
        self.assertEqual(len(status["collage"]["photos"]), 4)
        self.assertEqual(status["collage"]["canvas"]["width"], 1080)
        # The page shows the API's preview, pixel for pixel.
        shown = self.js("return document.getElementById('collage').getAttribute('src')")
        self.assertEqual(shown, status["preview"]["url"])
        same = self.js_async(
            "const page = await studioPixels(document.getElementById('collage'));"
            "const api = await studioPixels(args[0]);"
            "return studioSame(page, api);", status["preview"]["url"])
        self.assertTrue(same)
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, ".cell")), 4)
        stages = [li.text for li in self.driver.find_elements(By.CSS_SELECTOR, "#stages li.done")]
        self.assertTrue(any("stitching" in s for s in stages), stages)
        self.full_pixels("first")
        type(self).first_records = status["collage"]["photos"]
        screenshot(self.driver, "1-make")

    def test_2_drag_swaps(self):
        before = self.records()
        version = self.version()
        ActionChains(self.driver).move_to_element(self.cell(0)).click_and_hold().move_by_offset(12, 0) \
            .move_to_element(self.cell(2)).pause(0.2).perform()
        screenshot(self.driver, "2-swap-dragging")
        ActionChains(self.driver).release().perform()
        self.wait_idle_after(version)
        type(self).edits += 1
        after = self.records()
        self.assertEqual(after[0]["path"], before[2]["path"])
        self.assertEqual(after[2]["path"], before[0]["path"])
        self.full_pixels("swapped")
        # Each cell now shows what the other showed: the engine pastes a photo
        # over a little more or less than its cell, so the cells' centres are compared.
        colour = lambda image, record: self.js(f"return studioCentreColour(window.{image}, arguments[0])",
                                               record["cell"])
        distance = lambda a, b: sum((x - y) ** 2 for x, y in zip(a, b)) ** 0.5
        first = [colour("first", before[k]) for k in (0, 2)]
        swapped = [colour("swapped", after[k]) for k in (0, 2)]
        self.assertGreater(distance(first[0], first[1]), 30, "the two cells looked alike to begin with")
        self.assertLess(distance(first[0], swapped[1]), 12, f"{first} {swapped}")
        self.assertLess(distance(first[1], swapped[0]), 12, f"{first} {swapped}")
        screenshot(self.driver, "2-swap")

    def test_3_drag_inside_pans(self):
        records = self.records()
        # A photo whose ROI has room to move right, else left.
        index, direction = next(((k, 1 if r["roi"]["x"] + r["roi"]["width"] < r["image"]["width"] else -1)
                                 for k, r in enumerate(records)
                                 if r["roi"]["width"] < r["image"]["width"]), (None, 0))
        self.assertIsNotNone(index, "no photo with room to pan")
        version = self.version()
        ActionChains(self.driver).move_to_element(self.cell(index)).click_and_hold() \
            .move_by_offset(10 * direction, 0).move_by_offset(30 * direction, 0).release().perform()
        self.wait_idle_after(version)
        type(self).edits += 1
        moved = self.records()[index]["roi"]["x"] - records[index]["roi"]["x"]
        self.assertGreater(moved * direction, 0, f"ROI of photo {index} moved by {moved}")
        screenshot(self.driver, "3-pan")

    def test_4_wheel_zooms(self):
        records = self.records()
        version = self.version()
        ActionChains(self.driver).scroll_from_origin(ScrollOrigin.from_element(self.cell(3)), 0, -300).perform()
        self.wait_idle_after(version)
        type(self).edits += 1
        self.assertLess(self.records()[3]["roi"]["width"], records[3]["roi"]["width"])
        self.full_pixels("last")
        type(self).last_records = self.records()
        screenshot(self.driver, "4-zoom")

    def test_5_undo_everything_then_redo(self):
        self.assertEqual(self.edits, 3)
        for _ in range(self.edits):
            version = self.version()
            ActionChains(self.driver).key_down(Keys.CONTROL).send_keys("z").key_up(Keys.CONTROL).perform()
            self.wait_idle_after(version)
        self.full_pixels("undone")
        self.assertTrue(self.same_full("first", "undone"))
        self.assertEqual([r["path"] for r in self.records()], [r["path"] for r in self.first_records])
        self.assertTrue(self.driver.find_element(By.ID, "undo").get_attribute("disabled"))
        screenshot(self.driver, "5-undone")
        for _ in range(self.edits):
            version = self.version()
            ActionChains(self.driver).key_down(Keys.CONTROL).key_down(Keys.SHIFT).send_keys("z") \
                .key_up(Keys.SHIFT).key_up(Keys.CONTROL).perform()
            self.wait_idle_after(version)
        self.full_pixels("redone")
        self.assertTrue(self.same_full("last", "redone"))
        self.assertEqual([r["roi"] for r in self.records()], [r["roi"] for r in self.last_records])
        screenshot(self.driver, "5-redone")

    def test_6_download_and_check(self):
        self.driver.find_element(By.ID, "download-jpeg").click()
        path = os.path.join(self.downloads, "collage.jpg")
        WebDriverWait(self.driver, 60).until(lambda d: os.path.exists(path) and os.path.getsize(path) > 0)
        time.sleep(0.3)   # the browser renames the partial file when complete
        info = subprocess.run([PLEXA, "info", path], capture_output=True, text=True)
        self.assertEqual(info.returncode, 0, info.stderr)
        self.assertIn("4 of 6 photos shown", info.stdout)
        screenshot(self.driver, "6-download")

    def test_7_add_replace_and_delete(self):
        count = len(self.records())
        version = self.version()
        self.driver.find_element(By.ID, "add-file").send_keys(os.path.join(PHOTOS, "squirrel_cls.jpg"))
        self.wait_idle_after(version)
        self.assertEqual(len(self.records()), count + 1)
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, ".cell")), count + 1)
        # The ⇆ tool of a photo picks the file that replaces it.
        version = self.version()
        ActionChains(self.driver).move_to_element(self.cell(1)).perform()
        self.cell(1).find_element(By.CSS_SELECTOR, "button[title='Replace this photo']").click()
        self.driver.find_element(By.ID, "replace-file").send_keys(os.path.join(PHOTOS, "leuvenA.jpg"))
        self.wait_idle_after(version)
        self.assertEqual(self.records()[1]["path"], "leuvenA.jpg")
        screenshot(self.driver, "7-replaced")
        version = self.version()
        ActionChains(self.driver).move_to_element(self.cell(0)).perform()
        self.cell(0).find_element(By.CSS_SELECTOR, "button[title='Delete this photo']").click()
        self.wait_idle_after(version)
        self.assertEqual(len(self.records()), count)
        screenshot(self.driver, "7-deleted")


if __name__ == "__main__":
    if PLEXA is None:
        sys.exit(__doc__)
    unittest.main(argv=sys.argv[:1], verbosity=2)

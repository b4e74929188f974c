"""What the browser tests of the page share: the pages of a whole drawing to
compare the canvas with, a server of the test's own for the page, Chromium
with a profile of its own, the looks at the canvas that any browser takes,
and the command line.
"""

import argparse
import base64
import http.server
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

WIDTH, HEIGHT = 320, 200

# The standard palette's colours that the figures use, on black.
PALETTE = {0: (0, 0, 0), 9: (85, 85, 255), 12: (255, 85, 85)}

# A whole drawing takes 7 + 767 refreshes; at 60 Hz some 13 s, more on a
# loaded machine.
DRAWING_TIMEOUT = 120

OPTIONS = None  # the command line: where the page and the pages tool are

# Reads the canvas as base64 of its RGBA bytes.
READ_CANVAS = """
const data = document.getElementById('picture').getContext('2d')
    .getImageData(0, 0, 320, 200).data;
let text = '';
for (let at = 0; at < data.length; at += 8192) {
  text += String.fromCharCode.apply(null, data.subarray(at, at + 8192));
}
return btoa(text);
"""

# Looks at the canvas at every animation frame for arguments[0] ms and gives
# [time in ms, hash] for the first look and for every change.
WATCH_CANVAS = """
const [duration, done] = arguments;
const context = document.getElementById('picture').getContext('2d');
const changes = [];
const start = performance.now();
function look(now) {
  const words = new Uint32Array(context.getImageData(0, 0, 320, 200).data.buffer);
  let hash = 2166136261;
  for (let i = 0; i < words.length; ++i) hash = Math.imul(hash ^ words[i], 16777619) >>> 0;
  if (changes.length === 0 || changes[changes.length - 1][1] !== hash) changes.push([now, hash]);
  if (now - start < duration) requestAnimationFrame(look); else done(changes);
}
requestAnimationFrame(look);
"""


def canvas_hash(rgba):
    """The hash that WATCH_CANVAS computes, over little-endian 32-bit words."""
    value = 2166136261
    for (word,) in struct.iter_unpack('<I', rgba):
        value = ((value ^ word) * 16777619) & 0xFFFFFFFF
    return value


def lit(rgba):
    """The offsets of the pixels that are not black."""
    return {i for i in range(0, len(rgba), 4) if rgba[i:i + 3] != b'\0\0\0'}


def drawn_pages():
    """Pages 1 to 6 of a whole drawing, as the canvas should show them."""
    output = subprocess.run([OPTIONS.node_run, OPTIONS.pages_script], check=True, capture_output=True, text=True,
                            timeout=120).stdout.split()
    assert len(output) == 6, output
    pages = []
    for line in output:
        assert len(line) == WIDTH * HEIGHT
        pages.append(b''.join(bytes(PALETTE[int(digit, 16)] + (255,)) for digit in line))
    return pages


def wait_until(condition, seconds, pause=0.1):
    """Calls `condition` until it gives a true value or `seconds` have
    passed, at least once; gives its last value."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(pause)


class FolderHandler(http.server.SimpleHTTPRequestHandler):
    """Serves the server's current folder; while the server's network is
    off it answers no request."""

    def __init__(self, request, client_address, server):
        super().__init__(request, client_address, server, directory=server.folder)

    # Looked at once the request has come: a connection that the browser
    # opened ahead while the network was off may carry a request after it is on.
    def do_GET(self):
        if self.server.network_off:
            self.close_connection = True
            return
        super().do_GET()

    def log_message(self, *args):
        pass


class PageServer(http.server.ThreadingHTTPServer):
    """Serves `folder` on 127.0.0.1, on a free port, from a thread of its
    own; `folder` and `network_off` may change while it serves."""

    def __init__(self, folder):
        super().__init__(('127.0.0.1', 0), FolderHandler)
        self.folder = folder
        self.network_off = False
        self.address = 'http://127.0.0.1:%d/' % self.server_address[1]
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.shutdown()
        self.server_close()
        self.thread.join()


def chromium(profile):
    """Headless Chromium with the profile folder `profile`, through
    chromedriver, keeping the console's messages."""
    # Here rather than at the top: the Firefox test has no use for it.
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ('--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                     '--disable-background-networking', '--disable-component-update',
                     '--disable-sync', '--user-data-dir=' + profile,
                     '--window-size=1024,800'):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument('--no-sandbox')  # Chromium refuses its sandbox to root
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)


class PageTestCase(unittest.TestCase):
    """A browser's tests of the page. Its class sets up the drawn pages and
    removes, once its tests are over, every server and folder it made; a
    browser's own class gives `script(source, *args)`, which runs `source` in
    the page and gives its result, and `async_script(seconds, source,
    *args)`, which waits up to `seconds` for it to call its last argument."""

    @classmethod
    def setUpClass(cls):
        cls.pages = drawn_pages()
        cls.page_hashes = [canvas_hash(page) for page in cls.pages]

    @classmethod
    def serve(cls, folder):
        """A server of `folder`, stopped once the class's tests are over."""
        server = PageServer(folder)
        cls.addClassCleanup(server.stop)
        return server

    @classmethod
    def folder_of_its_own(cls, prefix):
        """An empty folder, removed once the class's tests are over."""
        folder = tempfile.mkdtemp(prefix=prefix)
        cls.addClassCleanup(shutil.rmtree, folder, ignore_errors=True)
        return folder

    @classmethod
    def start_chromium(cls):
        """Chromium with a profile of its own, both gone once the class's
        tests are over."""
        profile = cls.folder_of_its_own('ringsweep-chromium-')
        driver = chromium(profile)
        cls.addClassCleanup(driver.quit)
        return driver

    def copy_of(self, folder):
        """A copy of the page in `folder`, its files written now, removed
        once the test is over."""
        copy = tempfile.mkdtemp(prefix='ringsweep-page-')
        self.addCleanup(shutil.rmtree, copy, ignore_errors=True)
        shutil.copytree(folder, copy, dirs_exist_ok=True, copy_function=shutil.copyfile)
        return copy

    # Looking at the page

    def canvas(self):
        return base64.b64decode(self.script(READ_CANVAS))

    def watch(self, seconds):
        """[time in ms, hash] of the first picture and of every change at
        the refreshes of the next `seconds`."""
        return self.async_script(seconds + 30, WATCH_CANVAS, seconds * 1000)

    def run_state(self):
        return self.script('return document.body.dataset.run')

    def wait_for_replay(self):
        """Waits until the canvas shows one of the whole drawing's pages."""
        if not wait_until(lambda: self.canvas() in self.pages, DRAWING_TIMEOUT, 0.25):
            self.fail('the replay of the whole drawing never came')

    def wait_for_drawing_to_begin(self):
        """Waits until the canvas shows something; gives that picture."""
        def drawn():
            picture = self.canvas()
            return picture if lit(picture) else None
        picture = wait_until(drawn, 30, 0.05)
        if not picture:
            self.fail('nothing was drawn')
        return picture

    def assert_part_of_the_drawing(self, picture):
        self.assertTrue(any(lit(picture) <= lit(page) for page in self.pages),
                        'a picture that is not part of the drawing')

    def assert_replay_pictures(self, changes):
        """Checks that every picture of `changes` (from watch) is a page of
        the whole drawing."""
        self.assertTrue(all(h in self.page_hashes for _, h in changes))

    def assert_pages_in_turn(self, changes):
        """Checks that `changes` (from watch) show every page of the whole
        drawing, each after the one before it."""
        shown = [self.page_hashes.index(h) if h in self.page_hashes else None for _, h in changes]
        self.assertNotIn(None, shown, 'a picture that no page of the drawing is')
        for a, b in zip(shown, shown[1:]):
            self.assertEqual(b, (a + 1) % 6, 'the pages are not shown in turn: %s' % shown)
        self.assertEqual(set(shown), set(range(6)))


class ChromiumPage:
    """The scripts of PageTestCase run in the Chromium of `self.driver`."""

    def script(self, source, *args):
        return self.driver.execute_script(source, *args)

    def async_script(self, seconds, source, *args):
        self.driver.set_script_timeout(seconds)
        return self.driver.execute_async_script(source, *args)


def main(illegal_call_page=None):
    """Reads the command line into OPTIONS and runs the tests of the
    program's main module. `illegal_call_page` says what the test takes
    --illegal-call-page for, if it does."""
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument('--page', required=True, help='the folder with index.html')
    if illegal_call_page:
        parser.add_argument('--illegal-call-page', required=True, help=illegal_call_page)
    parser.add_argument('--node-run', required=True, help='the script that runs Node.js')
    parser.add_argument('--pages-script', required=True,
                        help='the script that writes the drawn pages')
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(module='__main__', argv=[sys.argv[0]] + rest, verbosity=2)

#!/usr/bin/python3
"""The page as an installable web app, in headless Chromium.

Its manifest and icons are checked, and Chromium itself is asked whether it
would install the page. The service worker is tried with the network off: the
page is served by a server of the test's own on 127.0.0.1 that answers nothing
while the network is off, and Chromium is told it is offline too. A second
build (the page whose run ends in an illegal function call) then takes the
first one's place on the same address, as an update would.
"""

import argparse
import base64
import http.server
import os
import shutil
import struct
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_e2e_test as page_test  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402

OPTIONS = None

# Resolves with the name of every cache and the addresses each one keeps.
KEPT_FILES = """
const done = arguments[arguments.length - 1];
caches.keys().then(names => Promise.all(names.map(name =>
    caches.open(name).then(cache => cache.keys())
        .then(requests => [name, requests.map(request => request.url).sort()]))))
    .then(done, failure => done(String(failure)));
"""

# Resolves with the manifest, and with the size and type of every icon it names.
MANIFEST = """
const done = arguments[arguments.length - 1];
const link = document.querySelector('link[rel="manifest"]');
fetch(link.href).then(response => response.json()).then(manifest =>
  Promise.all(manifest.icons.map(icon =>
      fetch(new URL(icon.src, link.href)).then(response =>
          response.arrayBuffer().then(body => [response.status,
              response.headers.get('Content-Type'), Array.from(new Uint8Array(body, 0, 24))]))))
    .then(icons => done([manifest, icons])))
  .catch(failure => done(String(failure)));
"""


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


class WebAppTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.pages = page_test.drawn_pages()
        cls.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), FolderHandler)
        cls.server.folder = OPTIONS.page
        cls.server.network_off = False
        cls.thread = threading.Thread(target=cls.server.serve_forever, daemon=True)
        cls.thread.start()
        cls.address = 'http://127.0.0.1:%d/' % cls.server.server_address[1]
        cls.profile = tempfile.mkdtemp(prefix='ringsweep-chromium-')
        cls.driver = page_test.PageTest.start_browser(cls.profile)

    @classmethod
    def tearDownClass(cls):
        try:
            cls.driver.quit()
        finally:
            cls.server.shutdown()
            cls.server.server_close()
            cls.thread.join()
            shutil.rmtree(cls.profile, ignore_errors=True)

    def network(self, on):
        self.server.network_off = not on
        self.driver.set_network_conditions(offline=not on, latency=0, download_throughput=-1,
                                           upload_throughput=-1)

    def run_async(self, script):
        self.driver.set_script_timeout(30)
        return self.driver.execute_async_script(script)

    def canvas(self):
        return base64.b64decode(self.driver.execute_script(page_test.READ_CANVAS))

    def wait_for(self, condition, what, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            value = condition()
            if value:
                return value
            time.sleep(0.1)
        self.fail(what() if callable(what) else what)

    def wait_for_worker(self):
        """Waits until the worker controls the page and keeps every file."""
        self.wait_for(lambda: self.driver.execute_script(
            'return navigator.serviceWorker.controller !== null'), 'no worker took the page')

    def kept(self):
        return self.run_async(KEPT_FILES)

    def wait_for_one_cache(self, other_than=None):
        def one():
            caches = self.kept()
            return caches if (len(caches) == 1 and caches[0][0] != other_than and
                              len(caches[0][1]) == 10) else None
        return self.wait_for(one, lambda: 'the worker does not keep the page in one cache: %s' %
                             self.kept())

    def assert_plays(self):
        self.wait_for(lambda: page_test.lit(self.canvas()), 'nothing was drawn')
        picture = self.canvas()
        self.assertTrue(any(page_test.lit(picture) <= page_test.lit(page) for page in self.pages),
                        'a picture that is not part of the drawing')
        self.assertEqual(self.driver.execute_script('return document.body.dataset.run'), 'running')

    def assert_illegal_call(self):
        self.wait_for(lambda: self.driver.execute_script('return document.body.dataset.run') == 'ended',
                      lambda: 'the page did not end: %s' % self.driver.execute_script(
                          'return [document.body.dataset.run, document.body.innerText]'))
        text = self.driver.find_element(By.ID, 'text').text
        self.assertTrue(text.startswith('Illegal function call'), text)

    def test_the_manifest_makes_the_page_installable(self):
        self.driver.get(self.address)
        self.wait_for_worker()
        manifest, icons = self.run_async(MANIFEST)
        self.assertEqual(manifest['name'], 'ringsweep')
        self.assertEqual(manifest['short_name'], 'ringsweep')
        self.assertEqual(manifest['start_url'], './')
        self.assertIn(manifest['display'], ('fullscreen', 'standalone'))
        self.assertEqual(manifest['theme_color'], '#000000')
        self.assertEqual(manifest['background_color'], '#000000')
        for icon, (status, kind, head) in zip(manifest['icons'], icons):
            self.assertEqual(status, 200, icon)
            self.assertEqual(kind, icon['type'], icon)
            if icon['type'] == 'image/png':
                width, height = struct.unpack('>II', bytes(head[16:24]))
                self.assertEqual('%dx%d' % (width, height), icon['sizes'], icon)
        self.assertIn('256x256', [icon['sizes'] for icon in manifest['icons']])
        # What Chromium itself says stands in the way of installing the page.
        errors = self.driver.execute_cdp_cmd('Page.getInstallabilityErrors', {})
        self.assertEqual(errors['installabilityErrors'], [])

    def copy(self, folder, age):
        """A copy of `folder` whose files are `age` seconds old."""
        copy = tempfile.mkdtemp(prefix='ringsweep-build-')
        self.addCleanup(shutil.rmtree, copy, ignore_errors=True)
        shutil.copytree(folder, copy, dirs_exist_ok=True, copy_function=shutil.copyfile)
        when = time.time() - age
        for directory, _, files in os.walk(copy):
            for name in files:
                os.utime(os.path.join(directory, name), (when, when))
        return copy

    def test_a_reload_offline_plays_and_an_update_replaces_the_old_files(self):
        self.addCleanup(self.network, True)
        self.addCleanup(setattr, self.server, 'folder', OPTIONS.page)
        # Built an hour ago: a browser may take files as old as that as
        # current for minutes without asking.
        self.server.folder = self.copy(OPTIONS.page, 3600)
        self.driver.get(self.address)
        self.wait_for_worker()
        (first_cache, _), = self.wait_for_one_cache()
        self.assert_plays()

        self.network(False)
        self.driver.get(self.address)
        self.assert_plays()
        self.network(True)

        # A new build in the same place: the next load has its files at once,
        # and its worker keeps them in place of the old ones.
        self.server.folder = self.copy(OPTIONS.illegal_call_page, 0)
        self.driver.get(self.address)
        self.assert_illegal_call()
        self.wait_for_one_cache(other_than=first_cache)

        self.network(False)
        self.driver.get(self.address)
        self.assert_illegal_call()
        self.network(True)
        self.driver.get_log('browser')  # the illegal call's own console line


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument('--page', required=True, help='the folder with index.html')
    parser.add_argument('--illegal-call-page', required=True,
                        help='the folder of another build of the page')
    parser.add_argument('--node-run', required=True, help='the script that runs Node.js')
    parser.add_argument('--pages-script', required=True,
                        help='the script that writes the drawn pages')
    OPTIONS, rest = parser.parse_known_args()
    page_test.OPTIONS = OPTIONS
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()

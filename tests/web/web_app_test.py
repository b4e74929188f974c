#!/usr/bin/python3
"""The page as an installable web app, in headless Chromium.

Its manifest and icons are checked, and Chromium itself is asked whether it
would install the page. The service worker is tried with the network off: the
page is served by a server of the test's own on 127.0.0.1 that answers nothing
while the network is off, and Chromium is told it is offline too. A second
build (the page whose run ends in an illegal function call) then takes the
first one's place on the same address, as an update would.
"""

import os
import struct
import time

from selenium.webdriver.common.by import By

import page_support as support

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


class WebAppTest(support.ChromiumPage, support.PageTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server = cls.serve(support.OPTIONS.page)
        cls.address = cls.server.address
        cls.driver = cls.start_chromium()

    def network(self, on):
        self.server.network_off = not on
        self.driver.set_network_conditions(offline=not on, latency=0, download_throughput=-1,
                                           upload_throughput=-1)

    def run_async(self, script):
        return self.async_script(30, script)

    def wait_for(self, condition, what, seconds=30):
        value = support.wait_until(condition, seconds)
        if not value:
            self.fail(what() if callable(what) else what)
        return value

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
        self.assert_part_of_the_drawing(self.wait_for_drawing_to_begin())
        self.assertEqual(self.run_state(), 'running')

    def assert_illegal_call(self):
        self.wait_for(lambda: self.run_state() == 'ended',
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
        copy = self.copy_of(folder)
        when = time.time() - age
        for directory, _, files in os.walk(copy):
            for name in files:
                os.utime(os.path.join(directory, name), (when, when))
        return copy

    def test_a_reload_offline_plays_and_an_update_replaces_the_old_files(self):
        self.addCleanup(self.network, True)
        self.addCleanup(setattr, self.server, 'folder', support.OPTIONS.page)
        # Built an hour ago: a browser may take files as old as that as
        # current for minutes without asking.
        self.server.folder = self.copy(support.OPTIONS.page, 3600)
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
        self.server.folder = self.copy(support.OPTIONS.illegal_call_page, 0)
        self.driver.get(self.address)
        self.assert_illegal_call()
        self.wait_for_one_cache(other_than=first_cache)

        self.network(False)
        self.driver.get(self.address)
        self.assert_illegal_call()
        self.network(True)
        self.driver.get_log('browser')  # the illegal call's own console line


if __name__ == '__main__':
    support.main(illegal_call_page='the folder of another build of the page')

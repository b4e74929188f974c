#!/usr/bin/python3
"""The web page in Debian's Firefox ESR, headless, driven over Firefox's own
remote protocol (Marionette), which needs no separate driver.

Firefox runs with a profile and a home of the test's own and picks a free
port for the protocol, which it writes into the profile. The page is served
by a server of the test's own on 127.0.0.1, and opened from disk too; the
canvas is compared byte for byte with the pages of a whole drawing.
"""

import json
import os
import signal
import socket
import subprocess
import time

import page_support as support

FIREFOX = '/usr/bin/firefox-esr'

# Quiet, and talking to nothing but the test's own server: no first-run
# pages, updates, reports, lookups or connections made ahead; the remote
# protocol on a port Firefox picks.
PREFERENCES = {
    'marionette.port': 0,
    'browser.shell.checkDefaultBrowser': False,
    'browser.startup.homepage_override.mstone': 'ignore',
    'browser.startup.page': 0,
    'browser.aboutwelcome.enabled': False,
    'datareporting.policy.dataSubmissionEnabled': False,
    'datareporting.healthreport.uploadEnabled': False,
    'toolkit.telemetry.reportingpolicy.firstRun': False,
    'app.update.disabledForTesting': True,
    'app.normandy.enabled': False,
    'extensions.update.enabled': False,
    'network.captive-portal-service.enabled': False,
    'network.connectivity-service.enabled': False,
    'browser.safebrowsing.malware.enabled': False,
    'browser.safebrowsing.phishing.enabled': False,
    'browser.safebrowsing.downloads.enabled': False,
    'browser.newtabpage.enabled': False,
    'services.settings.server': 'data:,#remote-settings-off/v1',
    'browser.region.network.url': '',
    'browser.region.update.enabled': False,
    'browser.search.update': False,
    'browser.discovery.enabled': False,
    'browser.topsites.contile.enabled': False,
    'browser.newtabpage.activity-stream.feeds.system.topstories': False,
    'browser.ping-centre.telemetry': False,
    'toolkit.telemetry.enabled': False,
    'toolkit.telemetry.server': '',
    'dom.push.connection.enabled': False,
    'extensions.getAddons.cache.enabled': False,
    'extensions.blocklist.enabled': False,
    'extensions.systemAddon.update.enabled': False,
    'media.gmp-manager.updateEnabled': False,
    'geo.provider.network.url': '',
    'messaging-system.rsexperimentloader.enabled': False,
    'network.trr.mode': 5,
    'network.dns.disablePrefetch': True,
    'network.prefetch-next': False,
    'network.http.speculative-parallel-limit': 0,
}


class MarionetteError(Exception):
    pass


class Marionette:
    """The protocol: each message is its JSON text's length in bytes, a colon
    and the text. A command is [0, id, name, parameters]; its answer is
    [1, id, error, result]."""

    def __init__(self, port, timeout=60):
        self.socket = socket.create_connection(('127.0.0.1', port), timeout=timeout)
        self.buffer = b''
        self.last_id = 0
        hello = self.receive()
        if hello.get('applicationType') != 'gecko' or hello.get('marionetteProtocol') != 3:
            raise MarionetteError('not the protocol this client speaks: %s' % hello)

    def receive(self):
        while b':' not in self.buffer:
            self.read_more()
        length, _, self.buffer = self.buffer.partition(b':')
        length = int(length)
        while len(self.buffer) < length:
            self.read_more()
        text, self.buffer = self.buffer[:length], self.buffer[length:]
        return json.loads(text)

    def read_more(self):
        data = self.socket.recv(65536)
        if not data:
            raise MarionetteError('Firefox closed the connection')
        self.buffer += data

    def command(self, name, parameters=None):
        self.last_id += 1
        text = json.dumps([0, self.last_id, name, parameters or {}]).encode()
        self.socket.sendall(b'%d:%s' % (len(text), text))
        kind, answer_id, error, result = self.receive()
        if kind != 1 or answer_id != self.last_id:
            raise MarionetteError('an answer out of turn: %s' % [kind, answer_id, error])
        if error:
            raise MarionetteError('%s: %s' % (name, error))
        return result

    def execute(self, script, *args):
        return self.command('WebDriver:ExecuteScript', {'script': script, 'args': list(args)})['value']

    def execute_async(self, script, *args):
        return self.command('WebDriver:ExecuteAsyncScript',
                            {'script': script, 'args': list(args)})['value']

    def close(self):
        self.socket.close()


class FirefoxPageTest(support.PageTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.address = cls.serve(support.OPTIONS.page).address
        cls.home = cls.folder_of_its_own('ringsweep-firefox-')
        cls.firefox, cls.marionette = cls.start_firefox(cls.home)
        cls.addClassCleanup(cls.stop_firefox)

    @staticmethod
    def start_firefox(home):
        profile = os.path.join(home, 'profile')
        os.mkdir(profile)
        with open(os.path.join(profile, 'user.js'), 'w') as prefs:
            for name, value in PREFERENCES.items():
                prefs.write('user_pref(%s, %s);\n' % (json.dumps(name), json.dumps(value)))
        # A home, and no display or session of whoever runs the tests: as
        # root, Firefox refuses a session that belongs to another user.
        environment = {'PATH': '/usr/bin:/bin', 'HOME': home, 'MOZ_HEADLESS': '1',
                       'LANG': 'C.UTF-8', 'TMPDIR': home, 'MOZ_CRASHREPORTER_DISABLE': '1'}
        with open(os.path.join(home, 'firefox.log'), 'wb') as log:
            firefox = subprocess.Popen(
                [FIREFOX, '--headless', '--marionette', '--no-remote', '--profile', profile,
                 'about:blank'], env=environment, stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT, start_new_session=True)

        def active_port():
            try:
                with open(os.path.join(profile, 'MarionetteActivePort')) as text:
                    return int(text.read().strip() or 0)
            except FileNotFoundError:
                return 0

        deadline = time.monotonic() + 60
        while not active_port():
            if firefox.poll() is not None or time.monotonic() > deadline:
                FirefoxPageTest.stop(firefox)
                with open(os.path.join(home, 'firefox.log'), errors='replace') as text:
                    raise MarionetteError('Firefox did not start its remote protocol:\n' +
                                          text.read()[-3000:])
            time.sleep(0.1)
        marionette = Marionette(active_port())
        marionette.command('WebDriver:NewSession', {'capabilities': {}})
        marionette.command('WebDriver:SetTimeouts', {'script': 60000, 'pageLoad': 60000})
        marionette.command('WebDriver:SetWindowRect', {'width': 1024, 'height': 800})
        return firefox, marionette

    @staticmethod
    def stop(firefox):
        """Ends the Firefox this test started, and whatever it started in its
        own session."""
        if firefox.poll() is None:
            os.killpg(firefox.pid, signal.SIGTERM)
            try:
                firefox.wait(20)
            except subprocess.TimeoutExpired:
                os.killpg(firefox.pid, signal.SIGKILL)
                firefox.wait()

    @classmethod
    def stop_firefox(cls):
        try:
            cls.marionette.command('Marionette:Quit', {'flags': ['eForceQuit']})
            cls.firefox.wait(30)
        except (MarionetteError, OSError, subprocess.TimeoutExpired):
            pass
        finally:
            cls.marionette.close()
            cls.stop(cls.firefox)

    # The scripts of PageTestCase, run in the page

    def script(self, source, *args):
        return self.marionette.execute(source, *args)

    def async_script(self, seconds, source, *args):
        self.marionette.command('WebDriver:SetTimeouts', {'script': int(seconds * 1000)})
        return self.marionette.execute_async(source, *args)

    def open(self, address):
        self.marionette.command('WebDriver:Navigate', {'url': address})

    # The tests

    def test_the_replay_shows_the_drawn_pages_in_turn(self):
        self.open(self.address)
        self.wait_for_replay()
        self.assert_pages_in_turn(self.watch(3))

    def test_the_page_opened_from_disk_draws(self):
        page = os.path.abspath(support.OPTIONS.page)
        self.open('file://' + os.path.join(page, 'index.html'))
        self.assert_part_of_the_drawing(self.wait_for_drawing_to_begin())


if __name__ == '__main__':
    support.main()

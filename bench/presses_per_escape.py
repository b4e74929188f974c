#!/usr/bin/python3
"""How many presses of Escape a person needs to end the replay.

Starts the real program again and again, as a person would use it: Enter to
go to the replay, a few Left presses for a slower pace if asked, then Escape
pressed once every 150 to 190 ms (the gaps wander, so that the presses cannot
lock onto the replay's cycle) until the program ends. Prints, per place and
pace, how many presses each run needed.

  bench/presses_per_escape.py BINARY [--places pty,x11,sway,xterm] [--runs N]
  bench/presses_per_escape.py --web build-web [--runs N]

Every server it talks to (Xvfb, sway, the web server, Chromium) is its own.
"""

import argparse
import functools
import http.server
import os
import pty
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

MAX_PRESSES = 40


def wander(press):
    return 0.150 + (press * 0.013) % 0.040


def free_display():
    for number in range(140, 400):
        if not os.path.exists('/tmp/.X11-unix/X%d' % number) and \
                not os.path.exists('/tmp/.X%d-lock' % number):
            return ':%d' % number
    raise RuntimeError('no free X display number')


class Xvfb:
    def __init__(self):
        self.display = free_display()
        self.process = subprocess.Popen(['Xvfb', self.display, '-screen', '0', '1280x1024x24',
                                         '-nolisten', 'tcp'], stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists('/tmp/.X11-unix/X' + self.display[1:]):
                return
            time.sleep(0.05)
        raise RuntimeError('Xvfb did not start')

    def env(self):
        return {'DISPLAY': self.display}

    def key(self, name):
        # A terminal emulator's window holds a second one of the same name,
        # the one that takes the keys: the last found.
        env = dict(os.environ, DISPLAY=self.display)
        found = subprocess.run(['xdotool', 'search', '--sync', '--name', '^ringsweep$'], env=env,
                               capture_output=True, text=True, timeout=5).stdout.split()
        subprocess.run(['xdotool', 'windowfocus', '--sync', found[-1], 'key', name], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=5)

    def close(self):
        self.process.terminate()
        self.process.wait()


class Sway:
    """A headless sway of its own, run as nobody when this runs as root."""

    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix='presses-sway-')
        config = os.path.join(self.runtime, 'config')
        with open(config, 'w') as out:
            out.write('output HEADLESS-1 mode 1920x1080\n')
        self.user = None
        if os.geteuid() == 0:
            nobody = pwd.getpwnam('nobody')
            os.chown(self.runtime, nobody.pw_uid, nobody.pw_gid)
            os.chmod(config, 0o644)
            self.user = nobody
        env = {'PATH': '/usr/bin:/bin', 'XDG_RUNTIME_DIR': self.runtime,
               'WLR_BACKENDS': 'headless', 'WLR_LIBINPUT_NO_DEVICES': '1',
               'WLR_RENDERER': 'pixman'}
        self.process = subprocess.Popen(['sway', '-c', config], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        user=self.user.pw_uid if self.user else None,
                                        group=self.user.pw_gid if self.user else None)
        for _ in range(200):
            names = os.listdir(self.runtime)
            sockets = [n for n in names if n.startswith('wayland-') and not n.endswith('.lock')]
            if sockets:
                self.socket = sockets[0]
                return
            time.sleep(0.05)
        raise RuntimeError('sway did not start')

    def env(self):
        return {'XDG_RUNTIME_DIR': self.runtime, 'WAYLAND_DISPLAY': self.socket}

    def key(self, name):
        keysym = {'Return': 'Return', 'Escape': 'Escape', 'Left': 'Left'}[name]
        subprocess.run(['wtype', '-s', '150', '-k', keysym],
                       env={'PATH': '/usr/bin:/bin', **self.env()}, timeout=5,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       user=self.user.pw_uid if self.user else None,
                       group=self.user.pw_gid if self.user else None)

    def close(self):
        self.process.terminate()
        self.process.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


def run_in_window(binary, desktop, lefts):
    near, far = pty.openpty()
    env = {'PATH': '/usr/bin:/bin', 'HOME': '/tmp', **desktop.env()}
    program = subprocess.Popen([binary], stdin=far, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=env)
    os.close(far)
    try:
        time.sleep(1.5)
        return press_escapes(program, desktop.key, lefts)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        os.close(near)


def press_escapes(program, key, lefts):
    key('Return')
    time.sleep(0.5)
    for _ in range(lefts):
        key('Left')
        time.sleep(0.05)
    time.sleep(0.5)
    first = time.monotonic()
    for press in range(1, MAX_PRESSES + 1):
        key('Escape')
        deadline = time.monotonic() + wander(press)
        while time.monotonic() < deadline:
            if program.poll() is not None:
                return press, time.monotonic() - first
            time.sleep(0.005)
    return None, time.monotonic() - first


class PtyRun:
    """The program on a bare pseudo-terminal, its output read and dropped."""

    def __init__(self, binary):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(binary, [binary], {'PATH': '/usr/bin:/bin', 'TERM': 'xterm-256color',
                                         'LANG': 'C.UTF-8'})
        self.status = None
        threading.Thread(target=self.drain, daemon=True).start()

    def drain(self):
        try:
            while os.read(self.fd, 65536):
                pass
        except OSError:
            pass

    def poll(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = status
        return self.status

    def key(self, name):
        os.write(self.fd, {'Return': b'\r', 'Escape': b'\x1b', 'Left': b'\x1b[D'}[name])

    def close(self):
        if self.poll() is None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)


def run_on_pty(binary, lefts):
    run = PtyRun(binary)
    try:
        time.sleep(0.5)
        # Lefts typed back to back in a terminal read as one held key: each
        # goes behind a key that nothing acts on.
        def key(name):
            run.key(name)
            if name == 'Left':
                os.write(run.fd, b'x')
        return press_escapes(run, key, lefts)
    finally:
        run.close()


def run_in_xterm(binary, xvfb, lefts):
    env = dict(os.environ, DISPLAY=xvfb.display, LANG='C.UTF-8')
    terminal = subprocess.Popen(['xterm', '-title', 'ringsweep', '-geometry', '100x40', '-e',
                                 binary], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
    try:
        time.sleep(2)
        return press_escapes(terminal, xvfb.key, lefts)
    finally:
        if terminal.poll() is None:
            terminal.kill()
            terminal.wait()


def measure_web(folder, runs, paces):
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=folder)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    profile = tempfile.mkdtemp(prefix='presses-chromium-')
    options = Options()
    for argument in ('--headless=new', '--user-data-dir=' + profile, '--window-size=1024,800',
                     '--no-first-run'):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument('--no-sandbox')
    driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    address = 'http://127.0.0.1:%d/' % server.server_address[1]
    try:
        for lefts in paces:
            for how in ('key', 'button'):
                counts = []
                for _ in range(runs):
                    driver.get(address)
                    time.sleep(1.5)
                    body = driver.find_element(By.TAG_NAME, 'body')
                    body.send_keys(Keys.ENTER)
                    time.sleep(0.5)
                    body.send_keys(Keys.ARROW_LEFT * lefts)
                    time.sleep(0.5)
                    escape = (lambda: body.send_keys(Keys.ESCAPE)) if how == 'key' else \
                        driver.find_element(By.CSS_SELECTOR, 'button[data-key="27"]').click
                    ended = lambda: driver.execute_script(
                        'return document.body.dataset.run') == 'ended'
                    count = None
                    first = time.monotonic()
                    for press in range(1, MAX_PRESSES + 1):
                        escape()
                        time.sleep(wander(press))
                        if ended():
                            count = press
                            break
                    counts.append((count, time.monotonic() - first))
                report('web ' + how, lefts, counts)
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


def report(place, lefts, runs):
    """`runs`: for each run, the presses it took (None: more than the most
    tried) and the seconds from the first press to the end."""
    counts = [count for count, _ in runs]
    done = [c for c in counts if c is not None]
    text = ' '.join(str(c) if c is not None else '>%d' % MAX_PRESSES for c in counts)
    mean = sum(done) / len(done) if done else float('nan')
    slowest = max(seconds for _, seconds in runs)
    print('%-11s after %d Lefts: the first press ended %2d of %2d runs; presses %s (mean %.1f);'
          ' at most %.2f s from the first press to the end' %
          (place, lefts, counts.count(1), len(counts), text, mean, slowest), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('binary', nargs='?')
    parser.add_argument('--web', help='the folder of the built page')
    parser.add_argument('--places', default='pty,x11,sway,xterm')
    parser.add_argument('--runs', type=int, default=10)
    parser.add_argument('--paces', default='0,3', help='Left presses before the Escapes')
    args = parser.parse_args()
    paces = [int(p) for p in args.paces.split(',')]
    if args.web:
        measure_web(args.web, args.runs, paces)
        return
    binary = os.path.abspath(args.binary)
    for place in args.places.split(','):
        desktop = Xvfb() if place in ('x11', 'xterm') else Sway() if place == 'sway' else None
        try:
            for lefts in paces:
                counts = []
                for _ in range(args.runs):
                    if place == 'pty':
                        counts.append(run_on_pty(binary, lefts))
                    elif place == 'xterm':
                        counts.append(run_in_xterm(binary, desktop, lefts))
                    else:
                        counts.append(run_in_window(binary, desktop, lefts))
                report(place, lefts, counts)
        finally:
            if desktop:
                desktop.close()


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/python3
"""What a run costs on top of its frames: processor time, shared objects and
resident memory of the real program.

  bench/start_up_cost.py BINARY [--model 'COMMAND ARG...'] [--runs N]

- A headless run: 767 key bytes on a redirected standard input (one key poll
  a frame; the end of the input ends the run), output thrown away. Its
  processor time (user + system, the kernel's own accounting of the finished
  process) is taken with the program started directly, and through
  `sh -c 'exec ...'` as a shell started from a script runs it. With --model,
  a command that works out the same frames and nothing else (no display, no
  keys) is run directly in turn with those two, and the ratios are taken run
  by run: the machine's speed drifts less within one turn than across the
  whole call. Medians, with the least and the most.
- The shared objects a headless run maps, from /proc/PID/maps once the
  program has written its start-up line.
- Peak resident memory of the headless run (through GNU time, where it is
  installed), and of the program (VmHWM) in a tmux pane at 80 x 24 and at 200 x 60 (tmux servers of this script's own),
  after the whole drawing and a moment of the replay.

The load of the machine is printed too: on a busy machine read the ratios.
"""

import argparse
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

FRAMES = 767
# 767 frames held one 60 Hz refresh each, and some of the replay after them.
DRAWING_SECONDS = 15


def program_env():
    env = dict(os.environ)
    for name in ('DISPLAY', 'WAYLAND_DISPLAY'):
        env.pop(name, None)
    return env


def cpu_run(argv, stdin_path, env):
    """Runs argv to its end with stdin from stdin_path and stdout and stderr
    thrown away: its user + system seconds."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, stdin_path, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    pid = os.posix_spawnp(argv[0], argv, env, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    if not os.WIFEXITED(status):
        raise RuntimeError('%s ended with status %d' % (argv[0], status))
    return usage.ru_utime + usage.ru_stime


def peak_resident(argv, stdin_path, env):
    """The peak resident kB of a run of argv, through GNU time: a process
    started from this one would count this interpreter's pages as its own
    peak (the kernel keeps the largest of every image the process had)."""
    with tempfile.NamedTemporaryFile(mode='r') as report, open(stdin_path) as keys:
        subprocess.run(['/usr/bin/time', '-f', '%M', '-o', report.name] + argv, stdin=keys,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env,
                       check=True)
        return int(report.read().split()[-1])


def spread(values, scale=1.0, digits=2):
    form = '%%.%df' % digits
    return (form + ' (' + form + ' to ' + form + ')') % (
        statistics.median(values) * scale, min(values) * scale, max(values) * scale)


def headless_cpu(binary, model, runs, keys_path):
    env = program_env()
    direct = [binary]
    through_sh = ['sh', '-c', 'exec %s <%s >/dev/null' % (shlex.quote(binary),
                                                         shlex.quote(keys_path))]
    kinds = {'direct': direct, 'sh': through_sh}
    if model:
        kinds['model'] = model
    times = {name: [] for name in kinds}
    for turn in range(runs + 2):  # the first two warm the caches
        for name, argv in kinds.items():
            cpu = cpu_run(argv, keys_path, env)
            if turn >= 2:
                times[name].append(cpu)
    has_time = os.access('/usr/bin/time', os.X_OK)
    print('headless run, %d key bytes on standard input, %d runs of each in turn:' %
          (FRAMES, runs))
    for name, label in (('direct', 'the program started directly'),
                        ('sh', "through sh -c 'exec ...'"), ('model', 'the model, directly')):
        if name not in times:
            continue
        line = '  %-30s cpu %s ms' % (label, spread(times[name], 1000))
        if model and name != 'model':
            ratios = [a / b for a, b in zip(times[name], times['model']) if b > 0]
            line += ', %s x the model' % spread(ratios)
        if has_time and name != 'sh':
            peaks = [peak_resident(kinds[name], keys_path, env) for _ in range(5)]
            line += ', peak resident %.1f MB' % (statistics.median(peaks) / 1024)
        print(line)


def headless_objects(binary):
    """The shared objects a headless run maps once it has started."""
    reader, writer = os.pipe()
    process = subprocess.Popen([binary], stdin=reader, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, env=program_env())
    os.close(reader)
    try:
        process.stdout.readline()  # the start-up line: the platform is chosen
        with open('/proc/%d/maps' % process.pid) as maps:
            paths = {line.split(None, 5)[5].strip() for line in maps
                     if len(line.split(None, 5)) == 6}
    finally:
        os.close(writer)  # the end of the input ends the run
        process.wait(timeout=30)
    objects = sorted(os.path.basename(p) for p in paths if re.search(r'\.so(\.|$)', p))
    print('shared objects a headless run maps: %d (%s)' % (len(objects), ', '.join(objects)))


def tmux_resident(binary, columns, rows, seconds, results):
    socket = 'ringsweep-start-up-%d-%dx%d' % (os.getpid(), columns, rows)
    tmux = ['tmux', '-L', socket, '-f', os.devnull]
    command = 'exec env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 %s' % shlex.quote(binary)
    subprocess.run(tmux + ['new-session', '-d', '-s', 'bench', '-x', str(columns), '-y',
                           str(rows), command], check=True)
    try:
        pid = int(subprocess.run(tmux + ['display-message', '-p', '-t', 'bench',
                                         '#{pane_pid}'], check=True, capture_output=True,
                                 text=True).stdout)
        time.sleep(seconds)
        # Only the program this server started, still running.
        with open('/proc/%d/comm' % pid) as comm:
            if comm.read().strip() != os.path.basename(binary)[:15]:
                raise RuntimeError('the pane runs something else')
        with open('/proc/%d/status' % pid) as status:
            peak = next(int(line.split()[1]) for line in status if line.startswith('VmHWM'))
        results[(columns, rows)] = peak
    finally:
        subprocess.run(tmux + ['kill-server'], stderr=subprocess.DEVNULL)


def terminal_resident(binary, seconds):
    if not shutil.which('tmux'):
        print('in tmux: no tmux here')
        return
    results = {}
    sizes = [(80, 24), (200, 60)]
    threads = [threading.Thread(target=tmux_resident, args=(binary, c, r, seconds, results))
               for c, r in sizes]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for size in sizes:
        if size in results:
            print('in tmux %d x %d, after %d s (the drawing and some of the replay): '
                  'at most %.1f MB resident' % (size[0], size[1], seconds,
                                                results[size] / 1024))
        else:
            print('in tmux %d x %d: not measured' % size)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('binary')
    parser.add_argument('--model', help='a command to compare the headless run with')
    parser.add_argument('--runs', type=int, default=41)
    parser.add_argument('--seconds', type=int, default=DRAWING_SECONDS,
                        help='how long the program runs in tmux before its memory is read')
    args = parser.parse_args()
    binary = os.path.realpath(args.binary)
    model = shlex.split(args.model) if args.model else None
    print('load average %.2f %.2f %.2f on %d cores' % (os.getloadavg() + (os.cpu_count(),)))
    with tempfile.NamedTemporaryFile(prefix='ringsweep-keys-') as keys:
        keys.write(b'x' * FRAMES)
        keys.flush()
        headless_cpu(binary, model, args.runs, keys.name)
    headless_objects(binary)
    terminal_resident(binary, args.seconds)
    print('load average %.2f %.2f %.2f' % os.getloadavg())
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/python3
"""The real jukebox while a bar full of phones uses its page.

    cmake --build build --target reduduz reduduz-demo
    bench/phone_load/phone_load.py [--seconds 30] [--phones 500] [--requests 20] [--out DIR]

Runs the program on a private X server with the demo songs, phone requests and Auto-Play on
(with cross-fades, so music plays throughout), its sound going through SDL's "disk" driver
into a FIFO that bench/soak/silence_counter reads at a sound card's pace. Then two phases of
the same length:

  quiet   no phone at all: the reference;
  phones  PHONES phones (each from an address of its own on the loopback network, with its own
          cookie) open the page and poll /api/now every 3 s, and REQUESTS song requests a second
          go to the server from phones picked at random.

For each phase: the program's CPU time (ms a second), the window thread's longest lateness and
the count of moments it was more than 20 ms late (REDUDUZ_STALL_LOG), silent runs of 10 ms or
more in the sound after the first song began, and for the phones phase the answers by status and
the slowest answer. Goals: no window-thread stall over 20 ms, no more silence than the quiet
phase. Needs Xvfb, a C compiler, and the build of the program and reduduz-demo.
"""
import argparse
import asyncio
import collections
import json
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 48000
TICKS = os.sysconf('SC_CLK_TCK')


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def cpu_seconds(pid):
    with open('/proc/%d/stat' % pid) as f:
        fields = f.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def phone_address(i):
    return '127.%d.%d.%d' % (1 + i // 62500, (i // 250) % 250, i % 250 + 1)


async def http(address, port, method, path, cookie=None, body=None):
    """One request on a connection of its own from `address`: (status, headers, body, seconds)."""
    started = time.monotonic()
    reader, writer = await asyncio.open_connection('127.0.0.1', port, local_addr=(address, 0))
    lines = ['%s %s HTTP/1.1' % (method, path), 'Host: 127.0.0.1:%d' % port, 'Connection: close']
    if cookie:
        lines.append('Cookie: ' + cookie)
    data = b''
    if body is not None:
        data = json.dumps(body).encode()
        lines += ['Origin: http://127.0.0.1:%d' % port, 'Content-Type: application/json',
                  'Content-Length: %d' % len(data)]
    writer.write(('\r\n'.join(lines) + '\r\n\r\n').encode() + data)
    await writer.drain()
    answer = await reader.read()
    writer.close()
    head, _, content = answer.partition(b'\r\n\r\n')
    head_lines = head.decode('latin-1').split('\r\n')
    status = int(head_lines[0].split()[1]) if head_lines and len(head_lines[0].split()) > 1 else 0
    headers = collections.defaultdict(list)
    for line in head_lines[1:]:
        name, _, value = line.partition(':')
        headers[name.strip().lower()].append(value.strip())
    return status, headers, content, time.monotonic() - started


class Phones:
    def __init__(self, port, count, requests_per_second, song_ids):
        self.port = port
        self.count = count
        self.rate = requests_per_second
        self.ids = song_ids
        self.cookies = [None] * count
        self.statuses = collections.Counter()
        self.slowest = 0.0
        self.failures = 0

    async def call(self, i, method, path, body=None):
        try:
            status, headers, _, seconds = await http(phone_address(i), self.port, method, path, self.cookies[i], body)
        except OSError:
            self.failures += 1
            return
        self.statuses['%s %s' % (method, status)] += 1
        self.slowest = max(self.slowest, seconds)
        for cookie in headers.get('set-cookie', []):
            self.cookies[i] = cookie.split(';', 1)[0]

    async def phone(self, i, until):
        await asyncio.sleep(random.uniform(0, 3))
        await self.call(i, 'GET', '/')
        while time.monotonic() < until:
            await self.call(i, 'GET', '/api/now')
            await asyncio.sleep(3)

    async def requester(self, until):
        tasks = []
        while time.monotonic() < until:
            i = random.randrange(self.count)
            tasks.append(asyncio.ensure_future(self.call(i, 'POST', '/api/request', {'id': random.choice(self.ids)})))
            await asyncio.sleep(1 / self.rate)
        await asyncio.gather(*tasks)

    async def run(self, seconds):
        until = time.monotonic() + seconds
        await asyncio.gather(self.requester(until), *(self.phone(i, until) for i in range(self.count)))


def stall_lines(path):
    try:
        with open(path) as f:
            return [l.split() for l in f if l and not l.startswith('#')]
    except OSError:
        return []


def silent_runs(path, since):
    runs = []
    try:
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 2 and float(parts[0]) >= since:
                    runs.append((float(parts[0]), float(parts[1])))
    except OSError:
        pass
    return runs


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[1])
    parser.add_argument('--seconds', type=float, default=30)
    parser.add_argument('--phones', type=int, default=500)
    parser.add_argument('--requests', type=float, default=20)
    parser.add_argument('--build', default=os.path.join(os.getcwd(), 'build'))
    parser.add_argument('--out', default=None)
    args = parser.parse_args()
    out = args.out or tempfile.mkdtemp(prefix='phone-load-')
    os.makedirs(out, exist_ok=True)
    home = os.path.join(out, 'home')
    music = os.path.join(out, 'music')
    os.makedirs(home, exist_ok=True)
    subprocess.run([os.path.join(args.build, 'tools', 'reduduz-demo'), music], check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(home, 'dirs.dat'), 'w', newline='') as f:
        f.write(' 1 \r\n(R) %s\r\n' % music)
    port = free_port()
    settings = ['"Version"="1.0"', '"Fading"=dword:00000001', '"Fading_Start"=dword:00000005',
                '"Fading_Length"=dword:00000003', '"Auto-Play"=dword:00000001', '"Phone-Requests"=dword:00000001',
                '"Phone-Port"=dword:%08x' % port]
    with open(os.path.join(home, 'Reduduz.reg'), 'w', newline='') as f:
        f.write('Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\software\\Zazozazi\\Reduduz]\r\n' +
                ''.join(s + '\r\n' for s in settings) + '\r\n')
    os.chmod(os.path.join(home, 'Reduduz.reg'), 0o600)

    counter = os.path.join(out, 'silence_counter')
    subprocess.run(['cc', '-O2', '-o', counter, os.path.join(HERE, '..', 'soak', 'silence_counter.c'), '-lm'],
                   check=True)
    fifo = os.path.join(out, 'sound.fifo')
    if os.path.exists(fifo):
        os.unlink(fifo)
    os.mkfifo(fifo)
    runs_file = os.path.join(out, 'silence-runs.txt')
    children = []

    def card_priority():
        try:
            os.nice(-10)
        except OSError:
            pass
    children.append(subprocess.Popen([counter, fifo, str(RATE), runs_file, os.path.join(out, 'silence-stats.txt')],
                                     preexec_fn=card_priority))
    read, write = os.pipe()
    xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '1024x768x24', '-nolisten', 'tcp'],
                            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        display = ':' + f.readline().strip()
    children.append(xvfb)
    stall_file = os.path.join(out, 'stall.txt')
    env = dict(os.environ, DISPLAY=display, REDUDUZ_HOME=home, XDG_RUNTIME_DIR=tempfile.mkdtemp(prefix='phone-run-'),
               SDL_AUDIODRIVER='disk', SDL_DISKAUDIOFILE=fifo, SDL_DISKAUDIODELAY='0', REDUDUZ_STALL_LOG=stall_file)
    env.pop('REDUDUZ_AUDIO', None)
    env.pop('QT_QPA_PLATFORM', None)
    log = open(os.path.join(out, 'app.log'), 'w')
    app = subprocess.Popen([os.path.join(args.build, 'app', 'reduduz')], env=env, stdout=log, stderr=log)
    try:
        # Wait for the page, then start the music with one request, so that Auto-Play carries on.
        loop = asyncio.new_event_loop()
        ids = []
        end = time.time() + 60
        while time.time() < end and not ids:
            try:
                status, _, content, _ = loop.run_until_complete(http('127.0.0.1', port, 'GET', '/api/songs?page=1'))
                if status == 200:
                    ids = [s['id'] for s in json.loads(content)['songs']]
            except (OSError, ValueError):
                pass
            time.sleep(0.3)
        if not ids:
            sys.exit('the page did not answer within 60 s; see %s' % os.path.join(out, 'app.log'))
        starter = Phones(port, 1, 1, ids)
        loop.run_until_complete(starter.call(0, 'POST', '/api/request', {'id': ids[0]}))
        time.sleep(5)  # the first song is under way
        figures = {}
        for phase in ('quiet', 'phones'):
            lines_before = len(stall_lines(stall_file))
            cpu_before = cpu_seconds(app.pid)
            started = time.monotonic()
            phones = None
            if phase == 'quiet':
                time.sleep(args.seconds)
            else:
                phones = Phones(port, args.phones, args.requests, ids)
                loop.run_until_complete(phones.run(args.seconds))
            elapsed = time.monotonic() - started
            cpu = cpu_seconds(app.pid) - cpu_before
            stalls = stall_lines(stall_file)[lines_before:]
            runs = silent_runs(runs_file, started)
            runs = [r for r in runs if r[0] < started + elapsed]
            figures[phase] = dict(
                cpu_ms_per_s=1000 * cpu / elapsed,
                longest_stall_ms=max((float(s[1]) for s in stalls), default=0.0),
                stalls_over_20ms=sum(int(s[2]) for s in stalls),
                silent_runs=len(runs), silent_ms=sum(r[1] for r in runs))
            if phones:
                figures[phase].update(answers=dict(phones.statuses), slowest_answer_s=phones.slowest,
                                      connection_failures=phones.failures)
        quiet, busy = figures['quiet'], figures['phones']
        print(json.dumps(figures, indent=2))
        print('extra CPU with %d phones: %.1f ms a second (%.2fx the quiet phase)' % (
            args.phones, busy['cpu_ms_per_s'] - quiet['cpu_ms_per_s'],
            busy['cpu_ms_per_s'] / max(quiet['cpu_ms_per_s'], 0.001)))
        print('window thread: longest stall %.1f ms (quiet %.1f ms), %d moments over 20 ms (quiet %d)' % (
            busy['longest_stall_ms'], quiet['longest_stall_ms'], busy['stalls_over_20ms'], quiet['stalls_over_20ms']))
        print('sound: %d silent runs, %.0f ms (quiet %d, %.0f ms)' % (
            busy['silent_runs'], busy['silent_ms'], quiet['silent_runs'], quiet['silent_ms']))
        with open(os.path.join(out, 'figures.json'), 'w') as f:
            json.dump(figures, f, indent=2)
    finally:
        app.send_signal(signal.SIGTERM)
        try:
            app.wait(15)
        except subprocess.TimeoutExpired:
            app.kill()
        for child in children:
            child.terminate()
        log.close()


if __name__ == '__main__':
    main()

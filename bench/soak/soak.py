#!/usr/bin/env python3
"""A long run of the real jukebox as a bar runs it, with a random guest at the screen.

    bench/soak/soak.py [DURATION] [--out DIR] [--build BUILD]

DURATION is seconds, or a number with m or h (default 2h). BUILD is the build folder that
holds app/reduduz (default $REDUDUZ_BUILD, else build/). Everything goes to DIR (default
soak-YYYYmmdd-HHMMSS/): the log `soak.log`, the program's own output `app.log`, the minute
table `minutes.csv`, the silent runs `silence-runs.txt`, the guest's clicks `clicks.txt`,
the songs started `songs.txt` and the figures `summary.txt`. Needs Xvfb, xdotool, ffmpeg
and a C compiler. A run of two hours is best started with nohup, for example
`nohup bench/soak/soak.py 2h --out /tmp/soak > /tmp/soak.out 2>&1 &`.

What it does:
- makes a library of 24 songs (MP3 with an ID3v1 or only an ID3v2 tag, FLAC, Ogg Vorbis,
  Opus and M4A, at 44.1 and 48 kHz, 4 to 45 s, about eight minutes in all, at different
  loudness), with ffmpeg;
- starts a private Xvfb and the program with every option on (Resume, Auto-Play,
  Read-ID3v2, Even-Loudness, Other-Formats) and auto-fading (4 s before the end, over 3 s),
  its sound going through SDL's "disk" driver into a FIFO that `silence_counter` (built
  from silence_counter.c beside this file) reads at the wall clock's pace, as a sound card
  would, counting silent runs of 10 ms or more;
- clicks, every 2 to 6 s, something a guest may click, never the control panel's button
  (and nothing in its corner): song lines, letters, the page keys, the sort buttons, the
  genre and group buttons and names, queue lines (now and then dragging one out), skip, and
  the upper 60% of the volume scale (the lower part is nearly inaudible, which a guest
  would hear as silence anyway); a guest who picks one genre or group clicks "all songs"
  3 to 10 s later, since Auto-Play picks only from the list shown;
- when the room has been quiet for 5 s after the first song, keeps a screenshot and a copy
  of resume.dat in shots/ (at most 40);
- every minute writes the program's resident size (VmRSS), its open file descriptors and
  its threads to minutes.csv and the log;
- counts the songs started from resume.dat (the program rewrites it at each song change
  with Resume on): each new "current" line is one song;
- at the end ends the program with SIGTERM, as a shutdown does, and notes how long that took.

Reading the silent runs: each run is put in one class by what happened just before it:
`before first song` (nothing was playing yet), `after skip` / `after song click` /
`after queue drag` / `after volume click` (starts between the moment xdotool was started
for such a click and 2.5 s after it returned: a skip may well cut a song with a short gap),
`reader late` (missing frames while the counter itself woke more than 150 ms late: the
machine's doing, not the program's), `one genre shown` (starts while the list showed one
genre or group: Auto-Play may find nothing to pick there), and `unexplained` (the ones that
matter: a room that went quiet with nobody touching anything). A run is counted whole in the
class of its start. Missing (underrun) and zero (the program sent silence) milliseconds are
shown apart. The program and Xvfb keep the nice value they are started with; the counter,
standing for a sound card that a busy processor does not hold up, runs at nice -10 where that
is allowed; this script and its clicks run at nice 10 so that the soak itself does not starve
the sound.
"""
import argparse, csv, os, random, signal, subprocess, sys, time

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 48000  # what the program asks SDL for; the disk driver gives it
# The FIFO holds 64 KB, 170 ms of sound: a reader that woke later than this, less a margin,
# may have emptied it while catching up, so its missing frames are not the program's.
READER_HEADROOM_MS = 150


def tw(twips):
    """layout twips to screen pixels at 1024 x 768"""
    return int(round(twips / 15))


def parse_duration(text):
    text = text.strip().lower()
    scale = {'h': 3600, 'm': 60, 's': 1}.get(text[-1:], None)
    return int(float(text[:-1]) * scale) if scale else int(float(text))


# ---------------------------------------------------------------- the library

# Genres of the first page of genre names, so that a guest's genre click often finds songs.
GENRES = ['Acid Jazz', 'Alternative', 'Ambient', 'Acoustic', 'Alternative Rock', 'Acid Punk']
ID3V1_GENRES = {'Acid Jazz': 74, 'Alternative': 20, 'Ambient': 26, 'Acoustic': 99, 'Alternative Rock': 40,
                'Acid Punk': 73}
# (kind, sample rate) in turn, and the songs' lengths in seconds: 24 songs, three of a few seconds.
FORMATS = [('mp3v1', 44100), ('mp3v2', 44100), ('flac', 44100), ('ogg', 48000), ('opus', 48000), ('m4a', 44100)]
LENGTHS = [4, 5, 6, 30, 45, 12, 20, 25, 18, 35, 15, 22, 40, 28, 16, 24, 33, 19, 27, 14, 21, 38, 17, 26]


def make_song(path, kind, rate, seconds, title, artist, genre, level, tone):
    # A chord of two tones under pink noise, never a silent sample: any silence the counter
    # hears is the program's.
    source = ('sine=frequency=%d:sample_rate=%d:duration=%d[a];' % (tone, rate, seconds) +
              'sine=frequency=%d:sample_rate=%d:duration=%d[b];' % (tone * 5 // 4, rate, seconds) +
              'anoisesrc=color=pink:amplitude=0.3:sample_rate=%d:duration=%d[c];' % (rate, seconds) +
              '[a][b][c]amix=inputs=3,volume=%.2f,aformat=channel_layouts=stereo[out]' % level)
    meta = ['-metadata', 'title=' + title, '-metadata', 'artist=' + artist, '-metadata', 'genre=' + genre]
    codec = {
        'mp3v1': ['-c:a', 'libmp3lame', '-b:a', '160k', '-id3v2_version', '0', '-f', 'mp3'],
        'mp3v2': ['-c:a', 'libmp3lame', '-b:a', '128k', '-id3v2_version', '3', '-write_id3v1', '0', '-f', 'mp3'],
        'flac': ['-c:a', 'flac', '-f', 'flac'],
        'ogg': ['-c:a', 'libvorbis', '-q:a', '4', '-f', 'ogg'],
        'opus': ['-c:a', 'libopus', '-b:a', '96k', '-f', 'opus'],
        'm4a': ['-c:a', 'aac', '-b:a', '160k', '-f', 'ipod'],
    }[kind]
    subprocess.run(['ffmpeg', '-nostdin', '-v', 'error', '-y', '-filter_complex', source, '-map', '[out]'] + meta +
                   codec + [path], check=True)
    if kind == 'mp3v1':  # ffmpeg's own ID3v1 writer is not reliable across versions: the 128 bytes by hand
        field = lambda text, size: text.encode('latin-1')[:size].ljust(size, b'\0')
        with open(path, 'ab') as f:
            f.write(b'TAG' + field(title, 30) + field(artist, 30) + field('Soak', 30) + b'2026' + field('', 28) +
                    b'\0\1' + bytes([ID3V1_GENRES[genre]]))


def make_library(folder):
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(31)
    total = 0
    for i, seconds in enumerate(LENGTHS):
        kind, rate = FORMATS[i % len(FORMATS)]
        ext = {'mp3v1': 'mp3', 'mp3v2': 'mp3'}.get(kind, kind)
        title = 'Soak Song %02d' % i
        artist = '%s Band %s' % (GENRES[i % len(GENRES)], chr(ord('A') + i))
        make_song(os.path.join(folder, 'song%02d.%s' % (i, ext)), kind, rate, seconds, title, artist,
                  GENRES[i % len(GENRES)], rng.uniform(0.25, 1.0), rng.choice([196, 220, 262, 294, 330, 392]))
        total += seconds
    return len(LENGTHS), total


SETTINGS = '\r\n'.join([
    'Windows Registry Editor Version 5.00', '',
    r'[HKEY_LOCAL_MACHINE\software\Zazozazi\Reduduz]',
    '"Version"="1.0"', '"Fading"=dword:00000001', '"Fading_Start"=dword:00000004', '"Fading_Length"=dword:00000003',
    '"InFading_Length"=dword:00000005', '"OutFading_Length"=dword:00000005', '"Cancel"=dword:00000000',
    '"Extended-Mode"=dword:00000000', '"Config-Password"=dword:00000000', '"Config-Passstring"=""',
    '"Read-ID3v2"=dword:00000001', '"Auto-Play"=dword:00000001', '"Resume"=dword:00000001',
    '"Even-Loudness"=dword:00000001', '"Other-Formats"=dword:00000001', '']) + '\r\n'


# ---------------------------------------------------------------- the guest

def targets():
    """(kind, x, y) of everything the guest may click, in screen pixels"""
    t = []
    for i in range(17):  # auswahl(i): the song lines
        t.append(('song', lambda i=i: (random.randint(tw(330) + 8, tw(330) + 200), tw(3675 + 405 * i) + 12)))
    for i in range(26):  # alphabutton1(i)
        t.append(('letter', lambda i=i: (tw(360 + 270 * i) + 9, tw(11160) + 8)))
    for left, width in [(270, 400), (690, 400), (1240, 2250), (3510, 2250), (5910, 770), (6690, 770)]:
        t.append(('page', lambda l=left, w=width: (tw(l) + random.randint(3, tw(w) - 3), tw(10760) + 9)))
    for left in (8310, 10390):  # sort by artist / title
        t.append(('sort', lambda l=left: (tw(l) + random.randint(5, tw(2070) - 5), tw(11050) + 9)))
    for left, top, width in [(11640, 8750, 400), (12060, 8750, 400), (8920, 8750, 1230),
                             (10270, 8750, 1230)]:  # next/previous ten names, genres, groups
        t.append(('genre key', lambda l=left, tp=top, w=width: (tw(l) + random.randint(3, tw(w) - 3), tw(tp) + 9)))
    t.append(('all songs', ALL_SONGS))
    for j in range(10):  # genreauswahl(j): the list then shows one genre or group only
        left, top = (8355, 9165 + 330 * j) if j < 5 else (10500, 9165 + 330 * (j - 5))
        t.append(('genre name', lambda l=left, tp=top: (tw(l) + random.randint(4, 40), tw(tp) + 9)))
    return t


ALL_SONGS = lambda: (tw(8310) + random.randint(3, tw(480) - 3), tw(8740) + 9)  # genrebutton1(6)
QUEUE = [(4080, 1095), (5520, 1800), (6720, 2430), (7680, 2955), (7935, 3420), (7935, 3840)]
SKIP = (tw(12960) + 18, tw(8925) + 17)  # playbuttons1(3)
CONFIG = (tw(14280) - 20, tw(9120) - 20, tw(14280 + 600) + 20, tw(9120 + 590) + 20)  # kept out of, with a margin


def choose_action(plain):
    """one random thing a guest does: (kind, xdotool arguments)"""
    r = random.random()
    if r < 0.30:
        kind, where = random.choice([p for p in plain if p[0] == 'song'])
    elif r < 0.62:
        kind, where = random.choice([p for p in plain if p[0] != 'song'])
    elif r < 0.74:
        left, top = random.choice(QUEUE)
        x, y = tw(left) + random.randint(4, 30), tw(top) + 12
        if random.random() < 0.3:  # released right of the entry's text: takes it out
            return 'queue drag', ['mousemove', x, y, 'mousedown', 1, 'sleep', 0.1, 'mousemove', x + 200, y, 'sleep',
                                  0.1, 'mousemove', x + 420, y, 'sleep', 0.1, 'mouseup', 1]
        return 'queue', ['mousemove', x, y, 'click', 1]
    elif r < 0.80:
        return 'skip', ['mousemove', SKIP[0], SKIP[1], 'click', 1]
    else:  # lautstaerke1: the upper 60% of the scale
        x = tw(10350) + random.randint(10, tw(1950) - 10)
        y = tw(5640) + random.randint(2, int(tw(2460) * 0.6))
        return 'volume', ['mousemove', x, y, 'click', 1]
    x, y = where()
    return kind, ['mousemove', x, y, 'click', 1]


def outside_config(args):
    pts = [(args[i + 1], args[i + 2]) for i, a in enumerate(args) if a == 'mousemove']
    return all(not (CONFIG[0] <= x <= CONFIG[2] and CONFIG[1] <= y <= CONFIG[3]) for x, y in pts)


# ---------------------------------------------------------------- the run

class Soak:
    def __init__(self, out, build, seconds):
        self.out, self.build, self.seconds = out, build, seconds
        self.log_file = open(os.path.join(out, 'soak.log'), 'a', buffering=1)
        self.children = []

    def log(self, text):
        self.log_file.write('%s %s\n' % (time.strftime('%H:%M:%S'), text))

    def start(self):
        out = self.out
        self.home = os.path.join(out, 'home')
        music = os.path.join(out, 'music')
        os.makedirs(self.home, exist_ok=True)
        os.chmod(self.home, 0o700)
        count, total = make_library(music)
        self.log('library: %d songs, %d s of music in %s' % (count, total, music))
        with open(os.path.join(self.home, 'dirs.dat'), 'w', newline='') as f:
            f.write(' 1 \r\n(R) %s\r\n' % music)
        with open(os.path.join(self.home, 'Reduduz.reg'), 'w', newline='') as f:
            f.write(SETTINGS)
        os.chmod(os.path.join(self.home, 'Reduduz.reg'), 0o600)

        counter = os.path.join(out, 'silence_counter')
        subprocess.run(['cc', '-O2', '-o', counter, os.path.join(HERE, 'silence_counter.c'), '-lm'], check=True)
        fifo = os.path.join(out, 'sound.fifo')
        if os.path.exists(fifo):
            os.unlink(fifo)
        os.mkfifo(fifo)
        # The counter stands for the sound card, which a busy processor does not delay: it runs
        # at nice -10 where that is allowed (it needs little CPU), and says how late it woke.
        def card_priority():
            try:
                os.nice(-10)
            except OSError:
                pass
        self.counter = self.spawn([counter, fifo, str(RATE), os.path.join(out, 'silence-runs.txt'),
                                   os.path.join(out, 'silence-stats.txt')], preexec_fn=card_priority)

        self.xvfb, self.display = self.start_xvfb()
        runtime = os.path.join(out, 'xdg-run')
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.env = dict(os.environ, DISPLAY=self.display, REDUDUZ_HOME=self.home, XDG_RUNTIME_DIR=runtime,
                        SDL_AUDIODRIVER='disk', SDL_DISKAUDIOFILE=fifo, SDL_DISKAUDIODELAY='0')
        self.env.pop('REDUDUZ_AUDIO', None)  # the program's own choice: SDL, which is the disk driver here
        self.app_log = open(os.path.join(out, 'app.log'), 'ab')
        self.app = self.spawn([os.path.join(self.build, 'app', 'reduduz')], env=self.env, stdout=self.app_log,
                              stderr=self.app_log)
        self.log('program %d on display %s, silence counter %d, Xvfb %d' % (self.app.pid, self.display,
                                                                            self.counter.pid, self.xvfb.pid))
        os.nice(10)  # from here on only the guest, the minute table and the song count: little CPU
        self.started = time.monotonic()

    def start_xvfb(self):
        """a private X server on a free display, up and listening"""
        for n in random.sample(range(120, 200), 80):
            if os.path.exists('/tmp/.X%d-lock' % n) or os.path.exists('/tmp/.X11-unix/X%d' % n):
                continue
            xvfb = subprocess.Popen(['Xvfb', ':%d' % n, '-screen', '0', '1024x768x24', '-nolisten', 'tcp'],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(50):
                if xvfb.poll() is not None:
                    break
                if subprocess.run(['xdotool', 'getdisplaygeometry'], env=dict(os.environ, DISPLAY=':%d' % n),
                                  capture_output=True).returncode == 0:
                    self.children.append(xvfb)
                    return xvfb, ':%d' % n
                time.sleep(0.2)
            if xvfb.poll() is None:
                xvfb.kill()
                xvfb.wait()
        sys.exit('no Xvfb could be started')

    def spawn(self, argv, **kw):
        p = subprocess.Popen(argv, **kw)
        self.children.append(p)
        return p

    def xdo(self, args):
        return subprocess.run(['xdotool'] + [str(a) for a in args], env=self.env, capture_output=True, text=True,
                              timeout=30)

    def proc(self):
        status = {}
        try:
            with open('/proc/%d/status' % self.app.pid) as f:
                for line in f:
                    k, _, v = line.partition(':')
                    status[k] = v.strip()
            fds = len(os.listdir('/proc/%d/fd' % self.app.pid))
            with open('/proc/%d/stat' % self.app.pid) as f:
                parts = f.read().rsplit(')', 1)[1].split()
            cpu = (int(parts[11]) + int(parts[12])) / os.sysconf('SC_CLK_TCK')
        except (OSError, ValueError):
            return None
        return {'rss_kb': int(status.get('VmRSS', '0 kB').split()[0]), 'fds': fds,
                'threads': int(status.get('Threads', '0')), 'state': status.get('State', '?'), 'cpu_s': cpu}

    def read_current(self):
        """the "current" line of resume.dat and the file's modification time"""
        path = os.path.join(self.home, 'resume.dat')
        try:
            st = os.stat(path)
            with open(path, 'rb') as f:
                text = f.read(300000).decode('utf-8', 'replace')
        except OSError:
            return None, None
        current = next((l for l in text.splitlines() if l.startswith('current ')), '')
        return current, st.st_mtime

    def run(self):
        plain = targets()
        minutes = open(os.path.join(self.out, 'minutes.csv'), 'w', newline='', buffering=1)
        table = csv.writer(minutes)
        table.writerow(['minute', 'elapsed_s', 'rss_kb', 'fds', 'threads', 'cpu_s', 'songs_started', 'load1',
                        'silent_zero_s', 'silent_missing_s'])
        clicks = open(os.path.join(self.out, 'clicks.txt'), 'w', buffering=1)
        songs = open(os.path.join(self.out, 'songs.txt'), 'w', buffering=1)
        self.songs_started, last_current, last_write, self.longest_quiet_file = 0, None, None, 0.0
        self.first_click = None
        self.silence_history, self.in_episode, self.episodes = [], False, 0
        # The start-up scan, loudness and first page; then a song line, so the music begins.
        time.sleep(6)
        windows = self.xdo(['search', '--name', '.', 'getwindowname', '%@']).stdout.split('\n')
        self.log('windows after the start: %s' % ', '.join(w for w in windows if w))
        if any('IDChecker' in w for w in windows):
            self.log('the problem report is open: the songs are not all playable, the main window takes no clicks')
        next_click = time.monotonic()
        next_minute = self.started
        minute = 0
        first = True
        back_to_all = None
        end = self.started + self.seconds
        self.ended_by = 'time'
        while time.monotonic() < end:
            now = time.monotonic()
            if self.app.poll() is not None:
                self.ended_by = 'the program ended by itself with status %s' % self.app.returncode
                self.log('PROGRAM ENDED: status %s' % self.app.returncode)
                break
            current, mtime = self.read_current()
            if mtime is not None:
                if last_write is not None and mtime == last_write:
                    self.longest_quiet_file = max(self.longest_quiet_file, time.time() - mtime)
                last_write = mtime
            if current and current != last_current:
                self.songs_started += 1
                songs.write('%.3f %s\n' % (now, current))
                last_current = current
            self.watch_silence(now)
            if now >= next_minute or time.monotonic() + 0.25 >= end:
                p = self.proc()
                if p:
                    load = open('/proc/loadavg').read().split()[0]
                    try:
                        stats = dict(l.split() for l in open(os.path.join(self.out, 'silence-stats.txt')))
                    except (OSError, ValueError):
                        stats = {}
                    table.writerow([minute, round(now - self.started), p['rss_kb'], p['fds'], p['threads'],
                                    round(p['cpu_s'], 1), self.songs_started, load, stats.get('zero_s', ''),
                                    stats.get('missing_s', '')])
                    self.log('minute %d: RSS %.1f MB, %d fds, %d threads, state %s, CPU %.0f s, %d songs, load %s'
                             % (minute, p['rss_kb'] / 1024, p['fds'], p['threads'], p['state'], p['cpu_s'],
                                self.songs_started, load))
                    if p['state'].startswith(('T', 'Z', 'D')):
                        self.log('program state %s' % p['state'])
                minute += 1
                next_minute += 60
            if now >= next_click:
                if first:
                    kind, args = 'song', ['mousemove', tw(330) + 40, tw(3675) + 12, 'click', 1]
                    first = False
                elif back_to_all is not None and now >= back_to_all:
                    x, y = ALL_SONGS()
                    kind, args = 'all songs', ['mousemove', x, y, 'click', 1]
                else:
                    kind, args = choose_action(plain)
                # A guest who picks one genre comes back to all songs a few seconds later:
                # with Auto-Play on, the jukebox picks only from the list shown, and a genre
                # without songs, left on screen, would make the soak measure that choice.
                if kind == 'genre name':
                    back_to_all = now + random.uniform(3, 10)
                elif kind == 'all songs':
                    back_to_all = None
                assert outside_config(args)
                t0 = time.monotonic()
                try:
                    result = self.xdo(args)
                    ok = result.returncode == 0
                except subprocess.TimeoutExpired:
                    ok = False
                t = time.monotonic()
                # When xdotool was started and when it returned: on a busy machine it may take a
                # while, and the click lands somewhere in between.
                clicks.write('%.3f %.3f %s %s%s\n' % (t0, t, kind, ' '.join(str(a) for a in args if a != 'sleep'),
                                                 '' if ok else ' FAILED'))
                if not ok:
                    self.log('xdotool failed for %s' % kind)
                if self.first_click is None:
                    self.first_click = t
                next_click = t + random.uniform(2, 6)
            time.sleep(0.25)
        minutes.close()
        clicks.close()
        songs.close()

    def watch_silence(self, now):
        """a screenshot and a copy of resume.dat when the room has been quiet for 5 s after the first song"""
        try:
            stats = dict(l.split() for l in open(os.path.join(self.out, 'silence-stats.txt')))
            silent = float(stats['zero_s']) + float(stats['missing_s'])
        except (OSError, KeyError, ValueError):
            return
        self.silence_history.append((now, silent))
        while self.silence_history and self.silence_history[0][0] < now - 5.5:
            self.silence_history.pop(0)
        old_t, old_silent = self.silence_history[0]
        quiet = now - old_t >= 4.5 and silent - old_silent >= (now - old_t) - 1.0
        if quiet and not self.in_episode and self.songs_started > 0 and self.episodes < 40:
            self.in_episode = True
            self.episodes += 1
            name = 'silence-%05d' % (now - self.started)
            os.makedirs(os.path.join(self.out, 'shots'), exist_ok=True)
            subprocess.run(['import', '-window', 'root', os.path.join(self.out, 'shots', name + '.png')],
                           env=self.env, capture_output=True)
            try:
                with open(os.path.join(self.home, 'resume.dat'), 'rb') as f, \
                        open(os.path.join(self.out, 'shots', name + '.resume.dat'), 'wb') as copy:
                    copy.write(f.read())
            except OSError:
                pass
            self.log('quiet for 5 s at +%.0f s: shots/%s.png' % (now - self.started, name))
        elif now - old_t >= 2.0 and silent - old_silent < 0.5 * (now - old_t):
            self.in_episode = False

    def finish(self):
        p = self.proc()
        self.final = p
        self.quit_seconds = None
        if self.app.poll() is None:
            t = time.monotonic()
            self.app.send_signal(signal.SIGTERM)
            try:
                while True:
                    try:
                        self.app.wait(1)
                        break
                    except subprocess.TimeoutExpired:
                        if time.monotonic() - t > 20:
                            raise
                        self.log('still running %.0f s after SIGTERM; its threads: %s' % (
                            time.monotonic() - t, self.thread_states()))
                self.quit_seconds = time.monotonic() - t
            except subprocess.TimeoutExpired:
                self.log('the program did not end within 20 s of SIGTERM: killed')
                self.app.kill()
                self.app.wait()
        self.log('program ended with status %s%s' % (self.app.returncode, '' if self.quit_seconds is None else
                                                     ' %.2f s after SIGTERM' % self.quit_seconds))
        try:
            self.counter.wait(10)
        except subprocess.TimeoutExpired:
            self.counter.terminate()
        self.xvfb.terminate()
        try:
            self.xvfb.wait(5)
        except subprocess.TimeoutExpired:
            self.xvfb.kill()

    def thread_states(self):
        states = []
        for task in sorted(os.listdir('/proc/%d/task' % self.app.pid)):
            try:
                base = '/proc/%d/task/%s/' % (self.app.pid, task)
                name = open(base + 'comm').read().strip()
                wchan = open(base + 'wchan').read().strip()
                state = open(base + 'stat').read().rsplit(')', 1)[1].split()[0]
                states.append('%s %s(%s %s)' % (task, name, state, wchan))
            except OSError:
                pass
        return ', '.join(states)

    def cleanup(self):
        for p in self.children:
            if p.poll() is None:
                p.kill()
                p.wait()


# ---------------------------------------------------------------- the figures

CAUSES = {'skip': 'after skip', 'song': 'after song click', 'queue drag': 'after queue drag',
          'volume': 'after volume click'}


def classify(runs_path, clicks_path, first_sound):
    clicks = []
    for line in open(clicks_path):
        t0, t1, kind, rest = line.split(None, 3)
        for two in ('queue drag', 'genre name', 'genre key', 'all songs'):
            if (kind + ' ' + rest).startswith(two + ' '):
                kind = two
        clicks.append((float(t0), float(t1), kind))
    # From a click on a genre or group name to the next click on "all songs".
    narrow, since = [], None
    for t0, t1, kind in clicks:
        if kind == 'genre name' and since is None:
            since = t0
        elif kind == 'all songs' and since is not None:
            narrow.append((since, t1))
            since = None
    if since is not None:
        narrow.append((since, float('inf')))
    classes, notes = {}, []
    for line in open(runs_path):
        if line.startswith('#'):
            notes.append(line.strip())
            continue
        start, length, zero, missing, late = (float(v) for v in line.split())
        if first_sound is None or start < first_sound:
            cls = 'before first song'
        elif missing > 0 and late >= READER_HEADROOM_MS:
            cls = 'reader late'
        else:
            near = [k for t0, t1, k in clicks if t0 - 0.2 <= start <= t1 + 2.5 and k in CAUSES]
            if near:
                cls = CAUSES[near[-1]]
            elif any(a - 0.2 <= start <= b + 2.5 for a, b in narrow):
                cls = 'one genre shown'
            else:
                cls = 'unexplained'
        c = classes.setdefault(cls, {'runs': 0, 'ms': 0.0, 'zero_ms': 0.0, 'missing_ms': 0.0, 'list': []})
        c['runs'] += 1
        c['ms'] += length
        c['zero_ms'] += zero
        c['missing_ms'] += missing
        c['list'].append((start, length, zero, missing, late))
    return classes, notes


def summary(soak):
    out = soak.out
    rows = list(csv.DictReader(open(os.path.join(out, 'minutes.csv'))))
    lines = ['soak of %d s (%s), ended by %s' % (soak.seconds, time.strftime('%Y-%m-%d %H:%M'), soak.ended_by)]
    if rows:
        def at(m):
            r = min(rows, key=lambda r: abs(int(r['minute']) - m))
            return r
        ten, last = at(10), rows[-1]
        lines.append('RSS: minute 0 %.1f MB, minute %s %.1f MB, minute %s (last) %.1f MB: %+.2f MB from minute %s '
                     'to the end' % (int(rows[0]['rss_kb']) / 1024, ten['minute'], int(ten['rss_kb']) / 1024,
                                     last['minute'], int(last['rss_kb']) / 1024,
                                     (int(last['rss_kb']) - int(ten['rss_kb'])) / 1024, ten['minute']))
        lines.append('RSS lowest/highest after minute 10: %.1f / %.1f MB' % (
            min(int(r['rss_kb']) for r in rows if int(r['minute']) >= 10 or r is rows[-1]) / 1024,
            max(int(r['rss_kb']) for r in rows if int(r['minute']) >= 10 or r is rows[-1]) / 1024))
        lines.append('open fds: min %d, max %d, last %s; threads: min %d, max %d, last %s' % (
            min(int(r['fds']) for r in rows), max(int(r['fds']) for r in rows), last['fds'],
            min(int(r['threads']) for r in rows), max(int(r['threads']) for r in rows), last['threads']))
        lines.append('program CPU: %s s over %s s' % (last['cpu_s'], last['elapsed_s']))
    lines.append('songs started (new "current" in resume.dat): %d' % soak.songs_started)
    kinds = {}
    for line in open(os.path.join(out, 'clicks.txt')):
        w = line.split()
        k = w[2] + (' ' + w[3] if w[3] in ('drag', 'name', 'key', 'songs') else '')
        kinds[k] = kinds.get(k, 0) + 1
    lines.append('clicks: ' + ', '.join('%s %d' % kv for kv in sorted(kinds.items())))
    songs = [float(l.split()[0]) for l in open(os.path.join(out, 'songs.txt'))]
    stats = dict(l.split() for l in open(os.path.join(out, 'silence-stats.txt'))) if os.path.exists(
        os.path.join(out, 'silence-stats.txt')) else {}
    lines.append('sound heard: %s s; silent frames in all: zero %s s, missing %s s' % (
        stats.get('heard_s', '?'), stats.get('zero_s', '?'), stats.get('missing_s', '?')))
    lines.append('the reader (sound card) woke late by %s ms at worst, %s ticks later than 100 ms' % (
        stats.get('worst_late_ms', '?'), stats.get('ticks_late_100ms', '?')))
    classes, notes = classify(os.path.join(out, 'silence-runs.txt'), os.path.join(out, 'clicks.txt'),
                              songs[0] if songs else None)
    lines.append('silent runs of 10 ms or more (a frame is silent below 2^-15, or missing when the card needs it):')
    for cls in ['before first song', 'reader late', 'after skip', 'after song click', 'after queue drag', 'after volume click',
                'one genre shown', 'unexplained']:
        c = classes.get(cls)
        if c:
            lines.append('  %-20s %4d runs, %8.2f s (zero %.2f s, missing %.2f s), longest %.0f ms' % (
                cls, c['runs'], c['ms'] / 1000, c['zero_ms'] / 1000, c['missing_ms'] / 1000,
                max(r[1] for r in c['list'])))
        else:
            lines.append('  %-20s    0 runs' % cls)
    for r in classes.get('unexplained', {}).get('list', [])[:40]:
        lines.append('    unexplained at +%.1f s: %.0f ms (zero %.0f, missing %.0f; reader late %.0f ms)' % (
            r[0] - soak.started, r[1], r[2], r[3], r[4]))
    lines.extend('  ' + n for n in notes)
    lines.append('resume.dat: longest time without a rewrite %.0f s' % soak.longest_quiet_file)
    known = ('running as root', 'SDL disk i/o audio driver', 'Writing to file [')
    said = [l.rstrip() for l in open(os.path.join(out, 'app.log'), errors='replace') if not any(k in l for k in known)]
    lines.append('program output (app.log): %d lines%s' % (len(said), ':' if said else ''))
    lines.extend('  ' + l for l in said[:20])
    if soak.quit_seconds is not None:
        lines.append('SIGTERM to end: %.2f s, status %s' % (soak.quit_seconds, soak.app.returncode))
    else:
        lines.append('program status at the end: %s' % soak.app.returncode)
    text = '\n'.join(lines) + '\n'
    open(os.path.join(out, 'summary.txt'), 'w').write(text)
    return text


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('duration', nargs='?', default='2h')
    ap.add_argument('--out', default=time.strftime('soak-%Y%m%d-%H%M%S'))
    ap.add_argument('--build', default=os.environ.get('REDUDUZ_BUILD') or 'build')
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    if not os.access(os.path.join(build, 'app', 'reduduz'), os.X_OK):
        sys.exit('no program at %s/app/reduduz (give --build)' % build)
    out = os.path.abspath(a.out)
    os.makedirs(out, exist_ok=True)
    soak = Soak(out, build, parse_duration(a.duration))

    def on_signal(signum, frame):
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, on_signal)
    try:
        soak.start()
        try:
            soak.run()
        except KeyboardInterrupt:
            soak.ended_by = 'a signal to the soak'
        soak.finish()
        print(summary(soak), end='')
        soak.log('summary written to %s' % os.path.join(out, 'summary.txt'))
    finally:
        soak.cleanup()


if __name__ == '__main__':
    main()

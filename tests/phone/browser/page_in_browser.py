#!/usr/bin/python3
"""The phone page in a real browser, against the real jukebox.

The jukebox runs on a private X server with null sound, phone requests on, on a free port, with a
few dozen demo songs and one whose title is an HTML tag. Chromium (headless, driven by Selenium)
opens the page as a phone would, searches, requests a song and sees it start; a second request from
the same phone is told to wait; a second phone's request joins the jukebox's queue (read back from
the jukebox's own resume state); the hostile title is shown as the characters it is.

usage: page_in_browser.py BUILD_DIR
"""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException, StaleElementReferenceException, TimeoutException
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

HOSTILE = '<img src=x onerror=alert(1)>'


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def retitle(path, title):
    """Writes `title` into the song's ID3v1 tag (the last 128 bytes, title at byte 3)."""
    with open(path, 'r+b') as f:
        f.seek(-128, os.SEEK_END)
        check(f.read(3) == b'TAG', path + ' has no ID3v1 tag')
        f.seek(-125, os.SEEK_END)
        f.write(title.encode('latin-1').ljust(30, b'\0')[:30])


def lengthen(path, times):
    """Plays the song's sound `times` over in one file: the demo songs last seconds, and the song
    a phone starts must still play when the other phones ask. Their frames stand alone (no info
    frame), so the sound can simply be repeated before the tag."""
    with open(path, 'rb') as f:
        data = f.read()
    sound, tag = data[:-128], data[-128:]
    check(tag[:3] == b'TAG', path + ' has no ID3v1 tag')
    with open(path, 'wb') as f:
        f.write(sound * times + tag)


def write_settings(home, port):
    lines = ['"Version"="1.0"', '"Resume"=dword:00000001', '"Phone-Requests"=dword:00000001',
             '"Phone-Port"=dword:%08x' % port, '"Phone-Wait"=dword:0000000a']
    text = ('Windows Registry Editor Version 5.00\r\n\r\n'
            '[HKEY_LOCAL_MACHINE\\software\\Zazozazi\\Reduduz]\r\n' + ''.join(l + '\r\n' for l in lines) + '\r\n')
    with open(os.path.join(home, 'Reduduz.reg'), 'w', newline='') as f:
        f.write(text)
    os.chmod(os.path.join(home, 'Reduduz.reg'), 0o600)


def get_json(url):
    with urllib.request.urlopen(url, timeout=5) as answer:
        return json.load(answer)


def wait_for(what, probe, seconds):
    end = time.time() + seconds
    while time.time() < end:
        try:
            value = probe()
            if value:
                return value
        except Exception:
            pass
        time.sleep(0.2)
    raise Failure('waited %g s for %s' % (seconds, what))


def resume_state(home):
    try:
        with open(os.path.join(home, 'resume.dat'), encoding='utf-8', errors='replace') as f:
            return f.read()
    except OSError:
        return ''


def browser():
    options = Options()
    for argument in ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                     '--window-size=360,740', '--user-data-dir=' + tempfile.mkdtemp(prefix='phone-browser-')]:
        options.add_argument(argument)
    options.binary_location = shutil.which('chromium') or '/usr/bin/chromium'
    return webdriver.Chrome(service=Service(shutil.which('chromedriver') or '/usr/bin/chromedriver'),
                            options=options)


class Jukebox:
    def __init__(self, build, work):
        self.home = os.path.join(work, 'home')
        self.music = os.path.join(work, 'music')
        os.makedirs(self.home)
        subprocess.run([os.path.join(build, 'tools', 'reduduz-demo'), self.music], check=True,
                       stdout=subprocess.DEVNULL)
        songs = sorted(os.path.join(d, f) for d, _, fs in os.walk(self.music) for f in fs if f.endswith('.mp3'))
        check(len(songs) >= 3, 'the demo library has too few songs')
        self.hostile_file = songs[0]
        retitle(self.hostile_file, HOSTILE)
        self.long_file = songs[1]
        lengthen(self.long_file, 60)
        with open(os.path.join(self.home, 'dirs.dat'), 'w', newline='') as f:
            f.write(' 1 \r\n(R) %s\r\n' % self.music)
        self.port = free_port()
        write_settings(self.home, self.port)
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '1024x768x24',
                                      '-nolisten', 'tcp'], pass_fds=[write],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            display = ':' + f.readline().strip()
        runtime = tempfile.mkdtemp(prefix='phone-run-')
        env = dict(os.environ, DISPLAY=display, REDUDUZ_HOME=self.home, REDUDUZ_AUDIO='null',
                   XDG_RUNTIME_DIR=runtime)
        env.pop('QT_QPA_PLATFORM', None)
        self.log = open(os.path.join(work, 'jukebox.log'), 'w')
        self.program = subprocess.Popen([os.path.join(build, 'app', 'reduduz')], env=env,
                                        stdout=self.log, stderr=self.log)
        self.page = 'http://127.0.0.1:%d/' % self.port

    def close(self):
        if self.program.poll() is None:
            self.program.send_signal(signal.SIGTERM)
            try:
                self.program.wait(15)
            except subprocess.TimeoutExpired:
                self.program.kill()
        self.xvfb.terminate()
        self.xvfb.wait()
        self.log.close()


def tag_titles(music):
    """Each song's ID3v1 title, to its path."""
    titles = {}
    for folder, _, files in os.walk(music):
        for name in files:
            path = os.path.join(folder, name)
            with open(path, 'rb') as f:
                f.seek(-128, os.SEEK_END)
                tag = f.read(128)
            if tag[:3] == b'TAG':
                titles[tag[3:33].split(b'\0')[0].decode('latin-1').strip()] = path
    return titles


def until(phone, probe, seconds=10):
    """What `probe` gives once it gives something; the page redraws its lists as answers come,
    so an element found a moment ago may be gone: the probe is then asked again."""
    return WebDriverWait(phone, seconds, ignored_exceptions=(StaleElementReferenceException,)).until(probe)


def search(phone, words):
    box = phone.find_element(By.ID, 'search')
    box.clear()
    box.send_keys(words)


def rows_titled(phone, title):
    return [row for row in phone.find_elements(By.CSS_SELECTOR, '#results > li.song-row')
            if row.find_element(By.CSS_SELECTOR, '.song-title').text == title]


def request(phone, title):
    """Searches for the song, presses its request button and returns the answer shown."""
    search(phone, title)
    before = phone.find_element(By.ID, 'message').text

    def press(p):
        rows = rows_titled(p, title)
        if len(rows) != 1:
            return None
        rows[0].find_element(By.CSS_SELECTOR, 'button.request-button').click()
        return True
    until(phone, press)
    return until(phone, lambda p: (lambda m: m if m.text and m.text != before else None)(p.find_element(By.ID, 'message')))


def queued_files(home):
    return [line for line in resume_state(home).splitlines() if line.startswith('queue')]


def run(jukebox, phones):
    page = jukebox.page
    total = wait_for('the jukebox to answer on its page with its songs',
                     lambda: get_json(page + 'api/songs?q=&page=1')['total'], 60)
    titles = tag_titles(jukebox.music)
    check(total == len(titles), 'the page lists %d songs, the folder holds %d' % (total, len(titles)))
    first = next(t for t, path in titles.items() if path == jukebox.long_file)
    second, third = sorted(t for t in titles if t not in (HOSTILE, first))[:2]

    phone = browser()
    phones.append(phone)
    phone.get(page)
    until(phone, lambda p: p.find_element(By.ID, 'search'))

    # A title that is an HTML tag shows as the characters it is, and nothing runs.
    search(phone, 'onerror')
    until(phone, lambda p: rows_titled(p, HOSTILE))
    check(not phone.find_elements(By.CSS_SELECTOR, '#results img'), 'the hostile title made an <img>')
    try:
        text = phone.switch_to.alert.text
        raise Failure('the hostile title ran a script (an alert said %r)' % text)
    except NoAlertPresentException:
        pass

    # Nothing plays: the request starts the song at once, and the page says what plays.
    answer = request(phone, first)
    check('bad' not in (answer.get_attribute('class') or ''), 'the first request was refused: ' + answer.text)
    check(answer.text == 'Your song is playing now: ' + first, 'the first answer reads: ' + answer.text)
    until(phone, lambda p: p.find_element(By.ID, 'now-title').text == first)

    # The same phone asks again at once: it is told how long to wait.
    answer = request(phone, second)
    check('bad' in (answer.get_attribute('class') or ''), 'a second request at once was taken: ' + answer.text)
    check(answer.text.startswith('You can request again in 10 minutes'), 'the wait reads: ' + answer.text)

    # Another phone's request joins the jukebox's own queue, as its resume state shows; the page
    # marks it as that phone's, and as another phone's on the first.
    other = browser()
    phones.append(other)
    other.get(page)
    answer = request(other, third)
    check(answer.text == 'Your song is next: ' + third, "the other phone's answer reads: " + answer.text)
    wait_for('the jukebox to queue %r' % third,
             lambda: any(titles[third] in line for line in queued_files(jukebox.home)), 10)
    until(other, lambda p: p.find_elements(By.CSS_SELECTOR, '#queue > li.queue-row span.mark-yours'))
    until(phone, lambda p: p.find_elements(By.CSS_SELECTOR, '#queue > li.queue-row span.mark-phone'))
    check(not phone.find_elements(By.CSS_SELECTOR, '#queue span.mark-yours'), "the first phone calls the other's song its own")
    for p in phones:
        # The refused request shows as a failed load in the network's log; that is the answer
        # the page is made for, not an error of the page's own.
        logs = [entry for entry in p.get_log('browser')
                if entry.get('level') == 'SEVERE' and entry.get('source') != 'network']
        check(not logs, 'the page logged errors: %r' % logs)


def main():
    build = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix='phone-page-')
    jukebox = Jukebox(build, work)
    phones = []
    try:
        run(jukebox, phones)
    except (Failure, TimeoutException) as failure:
        print('FAILED:', failure, file=sys.stderr)
        with open(os.path.join(work, 'jukebox.log')) as f:
            print('--- the jukebox said:\n' + f.read(), file=sys.stderr)
        return 1
    finally:
        for phone in phones:
            phone.quit()
        jukebox.close()
    shutil.rmtree(work, ignore_errors=True)
    print('phone page in a browser: ok')
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets again (they are committed; run this only to change
# them): real heads of each kind of file, made with ffmpeg and cut to their first KB or so, and
# files of our own in the forms our writers give them. A few KB per target.
#
#   fuzz/make-seeds.sh            # rewrites fuzz/corpus/*
set -euo pipefail
cd "$(dirname "$0")"
corpus=$PWD/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ff() { ffmpeg -nostdin -loglevel error -y "$@"; }
# A short song: a tone, or for the lossless formats silence that packs into a few bytes.
tone() { echo "-f lavfi -i sine=frequency=440:sample_rate=$1:duration=$2"; }
tags=(-metadata title="Seed Title & Co" -metadata artist="Seed Artist" -metadata genre="Rock")

# MP3 songs of each kind of stream, with an ID3v1 tag and no ID3v2 tag unless named.
# shellcheck disable=SC2046
{
  ff $(tone 44100 1) -c:a libmp3lame -b:a 128k -id3v2_version 0 -write_id3v1 1 "${tags[@]}" "$work/cbr.mp3"
  ff $(tone 44100 1) -c:a libmp3lame -q:a 2 -id3v2_version 0 -write_id3v1 1 "${tags[@]}" "$work/vbr.mp3"
  ff $(tone 22050 1) -ac 1 -c:a libmp3lame -b:a 32k -id3v2_version 0 -write_id3v1 1 "${tags[@]}" "$work/mpeg2-mono.mp3"
  ff $(tone 8000 1) -ac 1 -c:a libmp3lame -b:a 8k -id3v2_version 0 -write_id3v1 1 "${tags[@]}" "$work/mpeg25.mp3"
  ff $(tone 48000 1) -c:a mp2 -b:a 192k -write_id3v1 1 "${tags[@]}" "$work/layer2.mp2"
  ff $(tone 48000 1) -c:a libmp3lame -b:a 128k -id3v2_version 0 -write_id3v1 0 "$work/cbr48.mp3"
  ff $(tone 44100 1) -c:a libmp3lame -q:a 4 -id3v2_version 3 -write_id3v1 0 "${tags[@]}" "$work/id3v23.mp3"
  ff $(tone 44100 1) -c:a libmp3lame -q:a 4 -id3v2_version 4 -write_id3v1 0 \
    -metadata title="Titel über Straße" -metadata artist="Ärzte" -metadata genre="(17)" "$work/id3v24.mp3"
  # The other formats, their headers at the start (MP4 with its index first).
  ff -f lavfi -i anullsrc=r=44100:cl=stereo -t 0.2 -c:a flac "${tags[@]}" "$work/song.flac"
  ff $(tone 44100 0.3) -c:a libvorbis -q:a 0 "${tags[@]}" "$work/song.ogg"
  ff $(tone 48000 0.3) -c:a libopus -b:a 16k "${tags[@]}" "$work/song.opus"
  ff $(tone 44100 0.3) -c:a aac -b:a 32k -movflags +faststart "${tags[@]}" "$work/song.m4a"
  ff -f lavfi -i anullsrc=r=44100:cl=mono -t 0.2 -c:a alac -movflags +faststart "${tags[@]}" "$work/alac.m4a"
}

python3 - "$work" "$corpus" <<'EOF'
import os, struct, sys
work, corpus = sys.argv[1], sys.argv[2]

def read(name):
    with open(os.path.join(work, name), 'rb') as f:
        return f.read()

def seeds(target, files):
    folder = os.path.join(corpus, target)
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        os.remove(os.path.join(folder, old))
    for name, data in files.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)

def synchsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])

def id3v2_tag(major, flags, frames, extended=b'', footer=False):
    body = extended + frames
    head = b'ID3' + bytes([major, 0, flags]) + synchsafe(len(body))
    tail = b'3DI' + bytes([major, 0, flags]) + synchsafe(len(body)) if footer else b''
    return head + body + tail

def frame(major, frame_id, text, encoding=0):
    data = bytes([encoding]) + text
    if major == 2:
        return frame_id + len(data).to_bytes(3, 'big') + data
    size = synchsafe(len(data)) if major == 4 else len(data).to_bytes(4, 'big')
    return frame_id + size + b'\0\0' + data

def cut(data, head, tail=128):
    """The file's first `head` bytes and its ID3v1 tag: what the probe reads of a song."""
    return data[:head] + data[-tail:]

def id3v2_length(data):
    if data[:3] != b'ID3':
        return 0
    size = 0
    for b in data[6:10]:
        size = (size << 7) | b
    return 10 + size

def audio_after_id3v2(data):
    return data[id3v2_length(data):]

mp3 = {n: read(n) for n in ['cbr.mp3', 'vbr.mp3', 'mpeg2-mono.mp3', 'mpeg25.mp3', 'layer2.mp2', 'cbr48.mp3',
                           'id3v23.mp3', 'id3v24.mp3']}

# Free format: a 48 kHz stream at 128 kbit/s has unpadded frames of 384 bytes; index 0 in each header.
cbr48 = bytearray(mp3['cbr48.mp3'][:384 * 6])
for at in range(0, len(cbr48), 384):
    if cbr48[at] == 0xFF:
        cbr48[at + 2] &= 0x0F
free = bytes(cbr48) + mp3['cbr.mp3'][-128:]

# A VBRI header (Fraunhofer) in place of the Xing header of the VBR song's first frame.
vbr = mp3['vbr.mp3']
vbri = bytearray(vbr[:417])
vbri[36:36 + 26] = b'VBRI' + struct.pack('>HHHII', 1, 1105, 75, len(vbr) - 128, 38) + b'\0' * 8
vbri = bytes(vbri) + vbr[417:1200]

tag_frames = {
    'v22-tt2.id3': id3v2_tag(2, 0, frame(2, b'TT2', b'Old Title') + frame(2, b'TP1', b'Old Artist') +
                             frame(2, b'TCO', b'(13)') + b'\0' * 16),
    'v23-utf16.id3': id3v2_tag(3, 0, frame(3, b'TIT2', b'\xff\xfeT\x00i\x00t\x00\xe9\x00\x00\x00', 1) +
                               frame(3, b'TPE1', b'Artist\0Second', 0) + frame(3, b'TCON', b'(17)Rock') +
                               frame(3, b'COMM', b'eng\0comment') + b'\0' * 20),
    'v24-footer.id3': id3v2_tag(4, 0x10, frame(4, b'TIT2', b'Footer Title', 3) + frame(4, b'TPE1', b'Footer', 3),
                                footer=True),
    'v24-extended.id3': id3v2_tag(4, 0x40, frame(4, b'TIT2', b'Extended', 3) + frame(4, b'TCON', b'R&B', 3),
                                  extended=synchsafe(6) + b'\x01\x00'),
    'v23-extended.id3': id3v2_tag(3, 0x40, frame(3, b'TIT2', b'Extended 2.3') + frame(3, b'TPE1', b'Ext'),
                                  extended=b'\0\0\0\x06' + b'\0' * 6),
    'v24-unsync.id3': id3v2_tag(4, 0x80, frame(4, b'TIT2', b'Unsynchronised \xff\x00 title', 0)),
    # 2.3 has no footer: the flag's bit means nothing there (TagLib reads it all the same).
    'v23-footer-flag.id3': id3v2_tag(3, 0x10, frame(3, b'TIT2', b'Footer Title') + frame(3, b'TPE1', b'Footer')),
}

seeds('fuzz_id3v1', {
    'cbr.mp3': cut(mp3['cbr.mp3'], 64),
    'vbr-xing.mp3': cut(mp3['vbr.mp3'], 200),
    'mpeg2-mono.mp3': cut(mp3['mpeg2-mono.mp3'], 64),
    'layer2.mp2': cut(mp3['layer2.mp2'], 64),
    'vbri.mp3': vbri[:100] + vbr[-128:],
})
seeds('fuzz_encoder_header', {
    # Eight bytes of audio present and one of the place sought come before the frame.
    'xing-lame.bin': (1 << 20).to_bytes(8, 'big') + b'\x80' + audio_after_id3v2(vbr)[:417],
    'info-cbr.bin': (4000).to_bytes(8, 'big') + b'\x40' + mp3['cbr.mp3'][:418],
    'mpeg2-mono.bin': (9000).to_bytes(8, 'big') + b'\x10' + mp3['mpeg2-mono.mp3'][:150],
    'vbri.bin': (len(vbr)).to_bytes(8, 'big') + b'\xff' + vbri[:417],
})
seeds('fuzz_id3v2', dict({
    # With the head of the audio behind the tag, as the probe reads it.
    'ffmpeg-v23.id3': mp3['id3v23.mp3'][:id3v2_length(mp3['id3v23.mp3']) + 64],
    'ffmpeg-v24.id3': mp3['id3v24.mp3'][:id3v2_length(mp3['id3v24.mp3']) + 64],
}, **tag_frames))
seeds('fuzz_mpeg_frames', {
    'cbr.mp3': mp3['cbr.mp3'][:418 * 4] + mp3['cbr.mp3'][-128:],
    'vbr.mp3': vbr[:1500] + vbr[-128:],
    'mpeg25.mp3': mp3['mpeg25.mp3'][:400],
    'layer2.mp2': mp3['layer2.mp2'][:576 * 3],
    'free-format.mp3': free,
    'id3v24.mp3': mp3['id3v24.mp3'][:1400],
    # Two runs of frames with junk between them, as a damaged download has.
    'gap.mp3': mp3['cbr.mp3'][:418 * 3] + b'junk' * 40 + mp3['cbr.mp3'][418 * 3:418 * 6],
})

other = {n: read(n) for n in ['song.flac', 'song.ogg', 'song.opus', 'song.m4a', 'alac.m4a']}
# A longer file keeps its first 2 KB and its last 1 KB, where an Ogg stream's last page tells its length.
heads = {name: data[:2048] + data[-1024:] if len(data) > 3072 else data for name, data in other.items()}
heads['id3v2.flac'] = id3v2_tag(3, 0, frame(3, b'TIT2', b'Tagged FLAC')) + heads['song.flac'][:1024]
# Hostile heads of the kinds that once crashed the probe or kept it busy.
def box(kind, payload, size=None):
    return (size if size is not None else 8 + len(payload)).to_bytes(4, 'big') + kind + payload
ftyp = box(b'ftyp', b'M4A \0\0\0\0')
heads['box-size-near-2-64.m4a'] = ftyp + (1).to_bytes(4, 'big') + b'free' + b'\xff' * 7 + b'\xf0' + b'\0' * 200
# The target also probes each input followed by 16 MiB of zeros: there this box ends 5 bytes short of the end.
heads['first-box-past-end.m4a'] = box(b'ftyp', b'M4A ' + b'\0' * 288, size=300 + (16 << 20) - 5)
mvhd = box(b'mvhd', b'\0' * 24)
hdlr = box(b'hdlr', b'\0' * 8 + b'soun' + b'\0' * 4)
stsd = box(b'stsd', b'\0\0\0\0\0\0\0\x01' + (8).to_bytes(4, 'big') + b'mp4a')
mdhd_v1_short = box(b'mdhd', b'\x01\0\0\0' + b'\0' * 20)  # a version 1 mdhd needs 40 bytes
heads['short-mdhd.m4a'] = ftyp + box(b'moov', mvhd + box(b'trak', box(b'mdia', hdlr + box(b'minf', box(b'stbl', stsd)) +
                                                                      mdhd_v1_short)))
streaminfo = bytes.fromhex('1000100000000e00000e0ac44000000000000000') + b'\0' * 14
heads['short-second-streaminfo.flac'] = (b'fLaC' + b'\x00' + (34).to_bytes(3, 'big') + streaminfo +
                                         b'\x80' + (10).to_bytes(3, 'big') + streaminfo[:10])
seeds('fuzz_container_heads', heads)
seeds('fuzz_probe_file', {
    'cbr.mp3': cut(mp3['cbr.mp3'], 418 * 2),
    'id3v23.mp3': mp3['id3v23.mp3'][:600] + mp3['cbr.mp3'][-128:],
    'id3v24-untagged.mp3': mp3['id3v24.mp3'][:600],
    'song.flac': heads['song.flac'][:1024],
    'song.ogg': heads['song.ogg'][:1500],
    'song.m4a': heads['song.m4a'][:1500],
})

# Our own files, as our writers write them.
seeds('fuzz_registry_file', {
    'settings.reg': (b'Windows Registry Editor Version 5.00\r\n\r\n'
                     b'[HKEY_LOCAL_MACHINE\\software\\Zazozazi\\Reduduz]\r\n'
                     b'"Version"="1.0"\r\n"Fading"=dword:00000001\r\n"Fading_Start"=dword:0000000f\r\n'
                     b'"Config-Passstring"="$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA"\r\n'
                     b'"Multi"=hex(7):61,00,62,00,00,00\r\n"Blob"=hex:01,ff,\\\r\n  02\r\n@="default"\r\n\r\n'),
    'utf16.reg': b'\xff\xfe' + ('Windows Registry Editor Version 5.00\r\n\r\n'
                                '[HKEY_LOCAL_MACHINE\\software\\Zazozazi\\Reduduz]\r\n'
                                '"Version"="1.0"\r\n"Name"=hex(1):e9,00,00,00\r\n; comment\r\n').encode('utf-16-le'),
    'utf8-mark.reg': b'\xef\xbb\xbfWindows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\a]\n"Quoted"="C:\\\\a \\"b\\""\n',
})
seeds('fuzz_dirs_file', {
    'dirs.dat': b' 3 \r\n(R) /home/music\r\n(S) /media/stick\r\n"(R) /srv/a, b"\r\n',
    'lf.dat': b'2\n(S) /music\n(R)  /x\n',
})
member = b'O' + b'.' * 146 + b'O'
seeds('fuzz_groups_file', {
    'groups.dat': b' 2 \r\nRock and more\r\n' + member + b'\r\nParty, late\r\n"' + member[::-1] + b'"\r\n',
    'short.dat': b' 3 \r\nOnly one\r\n',
})
# The sealed files: the targets seal each input anew, so the seeds are the lines inside.
seeds('fuzz_resume_file', {
    'playing.txt': (b'ended running\nvolume 1200\nbalance 330\nplace 61250\npaused 0\n'
                    b'current 4000000 1700000000123456789 /music/a song.mp3\n'
                    b'queue 5000 1700000000000000000 /music/with\\nbreak\\\\.mp3\n'),
    'quit.txt': b'ended quit\nvolume 0\nbalance 0\n',
    'restarts.txt': (b'ended running\nvolume 800\nbalance 6750\nplace 9700\npaused 0\n'
                     b'current 4000000 1700000000123456789 /music/a song.mp3\n'
                     b'restarts 2 1765000000\n'
                     b'played /music/b.mp3\nplayed /music/with\\nbreak\\\\.mp3\nplayed /music/a song.mp3\n'),
})
seeds('fuzz_loudness_file', {
    'cache.txt': (b'song 2049 131 4000000 1700000000123456789 -14.25 0.98 /music/a.mp3\n'
                  b'song 2049 132 9000 1700000000000000000 -inf 0 /music/silence.mp3\n'
                  b'broken 2049 133 10 5 /music/with\\rreturn.mp3\n'),
})
EOF
echo "seeds written to $corpus"

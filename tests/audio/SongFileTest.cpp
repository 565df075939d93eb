// Where the player finds the audio of a file and what the encoder's info frame says, read by
// the same code as the catalogue's: the ID3v2 tag length and the encoder header.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Mp3Fixtures.h"
#include "audio/MpegFrame.h"
#include "audio/SongFile.h"

namespace reduduz::audio {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A tag of `body` zero bytes (all padding) with the given version and flags, and a footer where
// a 2.4 tag's flags announce one.
Bytes Id3v2Tag(std::uint8_t major, std::uint8_t flags, std::size_t body)
{
    const auto header = [&](std::uint8_t a, std::uint8_t b, std::uint8_t c) {
        Bytes bytes{a, b, c, major, 0, flags};
        for (int shift = 21; shift >= 0; shift -= 7)
            bytes.push_back(static_cast<std::uint8_t>((body >> shift) & 0x7F));
        return bytes;
    };
    Bytes tag = header('I', 'D', '3');
    tag.resize(tag.size() + body, 0);
    if (major == 4 && (flags & 0x10) != 0) {
        const Bytes footer = header('3', 'D', 'I');
        tag.insert(tag.end(), footer.begin(), footer.end());
    }
    return tag;
}

TEST(SongFile, FindsTheInfoFrameAndTheAudioBehindIt)
{
    struct Case {
        const char* what;
        bool checkWords;
        Bytes tag;            ///< in front of the audio
        std::size_t skipped;  ///< bytes of tag the audio begins behind
    };
    const std::vector<Case> cases{
        {"plain", false, {}, 0},
        // LAME writes the info frame's header after the side information also where the frame
        // has a check word.
        {"frames with check words", true, {}, 0},
        {"behind an ID3v2.4 tag", false, Id3v2Tag(4, 0, 300), 310},
        {"behind an ID3v2.4 tag with a footer flag", false, Id3v2Tag(4, 0x10, 290), 310},
        // Version 2.3 has no footer: the flag's bit means nothing there.
        {"behind an ID3v2.3 tag with the bit of 2.4's footer flag", false, Id3v2Tag(3, 0x10, 300), 310},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::ToneSpec tone;
        tone.vbr = true;
        tone.checkWords = c.checkWords;
        const Bytes audio = testing::encodeTone(tone);
        Bytes file = c.tag;
        file.insert(file.end(), audio.begin(), audio.end());
        testing::TempDir dir;
        testing::writeFile(dir.file("song.mp3"), file);

        SongFile song = SongFile::open(dir.file("song.mp3"));
        song.readHead();
        const std::optional<MpegFrame> first = ReadMpegFrame(audio);
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->crc, c.checkWords);
        // The info frame is skipped, and its frame count, delay and padding are taken.
        EXPECT_EQ(song.audioStart, static_cast<std::int64_t>(c.skipped) + first->bytes);
        EXPECT_GT(song.encoder.frames, 0);
        EXPECT_GE(song.encoder.delay, 0);
        EXPECT_GT(song.estimatedSamples, 40000);
        EXPECT_LT(song.estimatedSamples, 48000);
    }
}

}  // namespace
}  // namespace reduduz::audio

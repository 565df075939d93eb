#include "tests/playback/PlaybackFixture.h"

namespace reduduz::test {
namespace {

using Engine = PlaybackFixture;

TEST_F(Engine, FirstClickPlaysTheSongAtOnce)
{
    AddSongs(3, 60);
    ShowList();
    ClickLine(0);
    EXPECT_EQ(Caption("aktuell"), ListText(1));
    EXPECT_EQ(Caption("tcounter"), "1");
    EXPECT_EQ(library.catalogue.song(1).playCount, 1);
    EXPECT_TRUE(engine.ZeitEnabled());
    EXPECT_TRUE(state.Playing);
    EXPECT_EQ(state.CurrentSong, 1);
    EXPECT_EQ(players[0].file, "/m/1.mp3");
    EXPECT_TRUE(players[0].Playing());
    EXPECT_TRUE(screen.Enabled());
}

}  // namespace
}  // namespace reduduz::test

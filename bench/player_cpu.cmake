# player_cpu/player_cpu.sh: one song playing through the sound layer (the real threaded
# path) against Debian's mpd playing the same file to its null output, in the same run.
# play_song_bench is its player; make_song_bench writes the songs.
add_executable(play_song_bench ${CMAKE_CURRENT_LIST_DIR}/player_cpu/PlaySongBench.cpp)
target_link_libraries(play_song_bench PRIVATE audio audio_fixtures song_fixtures)
set_target_properties(play_song_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

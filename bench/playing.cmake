# The playing benchmarks: the whole program's CPU while it plays (playing/playing_cpu.sh,
# with the songs of bench_songs), and the memory over many song changes.
add_executable(bench_songs ${CMAKE_CURRENT_LIST_DIR}/playing/BenchSongs.cpp)
target_link_libraries(bench_songs PRIVATE reduduz-demo-lib)
set_target_properties(bench_songs PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

add_executable(song_changes_bench ${CMAKE_CURRENT_LIST_DIR}/playing/SongChangesBench.cpp)
target_link_libraries(song_changes_bench PRIVATE playback platform audio audio_fixtures Qt6::Widgets)
set_target_properties(song_changes_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

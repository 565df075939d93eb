# playing_gaps_bench: gaps in the sound of a long song played from slow storage (a file source
# with delays), against a song from storage without delay in the same run.
add_executable(playing_gaps_bench ${CMAKE_CURRENT_LIST_DIR}/playing_gaps/PlayingGapsBench.cpp)
target_link_libraries(playing_gaps_bench PRIVATE audio audio_fixtures song_fixtures)
set_target_properties(playing_gaps_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

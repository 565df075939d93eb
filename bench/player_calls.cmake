# player_calls_bench: the slowest Player call made on the window thread over large,
# zero-padded and cold-cache files, on the real threaded path, against the bare system
# calls that read the same file's head.
add_executable(player_calls_bench ${CMAKE_CURRENT_LIST_DIR}/player_calls/PlayerCallsBench.cpp)
target_link_libraries(player_calls_bench PRIVATE audio audio_fixtures)
set_target_properties(player_calls_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

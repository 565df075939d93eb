# resample_bench: the resampler's response at the top of the audible band, and a song as
# the players render it against the reference decode (`mpg123`) resampled by libsoxr with
# the same settings, in the same run.
add_executable(resample_bench ${CMAKE_CURRENT_LIST_DIR}/resample/ResampleBench.cpp)
target_link_libraries(resample_bench PRIVATE audio audio_fixtures PkgConfig::SOXR)
set_target_properties(resample_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

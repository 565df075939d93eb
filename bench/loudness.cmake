# loudness/loudness_cpu.sh: the meter against loudgain on the same songs, and a song playing
# through the real threaded path while the measuring thread works through a big library.
# loudness_bench makes the songs, measures them and plays.
add_executable(loudness_bench ${CMAKE_CURRENT_LIST_DIR}/loudness/LoudnessBench.cpp)
target_link_libraries(loudness_bench PRIVATE loudness audio audio_fixtures)
set_target_properties(loudness_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# A 20-second cross-fade through the real decoders and mixer, against `mpg123 -t`
# decoding the same stretch of the same files.
add_executable(crossfade_bench ${CMAKE_CURRENT_LIST_DIR}/crossfade/CrossfadeBench.cpp)
target_link_libraries(crossfade_bench PRIVATE audio audio_fixtures)
set_target_properties(crossfade_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

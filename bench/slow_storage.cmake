# slow_storage_bench: the players on slow storage (a file source with delays, or a slow mount
# given as argument): the slowest call on the calling thread, the next song's first sound after
# a far seek, and the closing time, against the 5 ms goal and the storage's own answer time.
add_executable(slow_storage_bench ${CMAKE_CURRENT_LIST_DIR}/slow_storage/SlowStorageBench.cpp)
target_link_libraries(slow_storage_bench PRIVATE audio audio_fixtures)
set_target_properties(slow_storage_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

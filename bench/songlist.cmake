# Song list building against a plain std::sort of the same items.
add_executable(songlist ${CMAKE_CURRENT_LIST_DIR}/songlist/SongListBench.cpp)
target_link_libraries(songlist PRIVATE catalogue benchmark::benchmark)
set_target_properties(songlist PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

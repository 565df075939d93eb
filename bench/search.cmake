# The list following a search key, painted, against rebuilding the all-songs list.
add_executable(search_bench ${CMAKE_CURRENT_LIST_DIR}/search/SearchBench.cpp)
target_link_libraries(search_bench PRIVATE platform screen Qt6::Widgets)
set_target_properties(search_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

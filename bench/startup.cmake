# startup_bench DIR: the start-up over a music tree against the walk alone, and the memory
# the start-up keeps over that tree against an empty library.
add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup/StartupBench.cpp)
target_link_libraries(startup_bench PRIVATE startup platform screen Qt6::Widgets)
set_target_properties(startup_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# scan_bench: the start-up scan against the bare system calls over the same library.
add_executable(scan_bench ${CMAKE_CURRENT_LIST_DIR}/scan/scan_bench.cpp)
target_link_libraries(scan_bench PRIVATE catalogue)
set_target_properties(scan_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

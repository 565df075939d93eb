# id3v2_scan_bench: the scan with Read-ID3v2 on, over files with ID3v2 heads, against the bare
# system calls over the same library.
add_executable(id3v2_scan_bench ${CMAKE_CURRENT_LIST_DIR}/scan/id3v2_scan_bench.cpp)
target_link_libraries(id3v2_scan_bench PRIVATE catalogue)
set_target_properties(id3v2_scan_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# other_formats_scan_bench: the scan with Other-Formats on, over FLAC, M4A and Opus files, against
# the bare system calls over the same library.
add_executable(other_formats_scan_bench ${CMAKE_CURRENT_LIST_DIR}/scan/other_formats_scan_bench.cpp)
target_link_libraries(other_formats_scan_bench PRIVATE catalogue song_fixtures)
set_target_properties(other_formats_scan_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

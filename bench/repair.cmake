# repair_bench: the tag repair of a folder of songs against a plain careful copy of the same bytes.
add_executable(repair_bench ${CMAKE_CURRENT_LIST_DIR}/repair/repair_bench.cpp)
target_link_libraries(repair_bench PRIVATE tagcheck_repair Qt6::Core)
set_target_properties(repair_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

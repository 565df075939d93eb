# reduduz-scan: the start-up scan on the command line.
add_executable(reduduz-scan ${CMAKE_CURRENT_LIST_DIR}/scan/main.cpp ${CMAKE_CURRENT_LIST_DIR}/scan/Loudness.cpp)
target_link_libraries(reduduz-scan PRIVATE catalogue settings loudness)
set_target_properties(reduduz-scan PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

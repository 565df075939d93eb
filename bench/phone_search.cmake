# The phone server: time per search over 99,999 songs against a plain scan of the same texts,
# and a new phone's page time during a flood of connections against an idle server.
add_executable(phone_search ${CMAKE_CURRENT_LIST_DIR}/phone_search/PhoneSearchBench.cpp)
target_include_directories(phone_search PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(phone_search PRIVATE phone phone_http_client)
set_target_properties(phone_search PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

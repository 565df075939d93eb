# reduduz-demo: writes a demo library of short generated MP3 songs for a first run.
pkg_check_modules(LAME IMPORTED_TARGET lame)
if(LAME_FOUND)
  set(reduduz_lame PkgConfig::LAME)
else()
  find_library(reduduz_lame mp3lame REQUIRED)
endif()

add_library(reduduz-demo-lib STATIC
  ${CMAKE_CURRENT_LIST_DIR}/demo/Id3v1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo/Synth.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo/Library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo/Mp3File.cpp
)
target_include_directories(reduduz-demo-lib PUBLIC ${CMAKE_CURRENT_LIST_DIR}/demo)
target_link_libraries(reduduz-demo-lib PUBLIC ${reduduz_lame})

add_executable(reduduz-demo ${CMAKE_CURRENT_LIST_DIR}/demo/main.cpp)
target_link_libraries(reduduz-demo PRIVATE reduduz-demo-lib)
set_target_properties(reduduz-demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# reduduz-skin: draws every picture of the default skin (and a preview of the whole screen).
add_executable(reduduz-skin
  ${CMAKE_CURRENT_LIST_DIR}/skin/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skin/Layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skin/Paint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skin/Buttons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skin/Meters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skin/Pointers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skin/Background.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skin/Preview.cpp
)
target_link_libraries(reduduz-skin PRIVATE Qt6::Gui)
set_target_properties(reduduz-skin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# `cmake --build build --target skin-pictures` redraws the committed pictures in skin/.
add_custom_target(skin-pictures
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:reduduz-skin> ${PROJECT_SOURCE_DIR}/skin
  DEPENDS reduduz-skin
  COMMENT "Drawing the skin pictures into skin/"
  VERBATIM)

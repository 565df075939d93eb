# One page move of the selection list plus the repaint of the whole main window.
add_executable(screen_paint_bench ${CMAKE_CURRENT_LIST_DIR}/screen/PaintBench.cpp)
target_link_libraries(screen_paint_bench PRIVATE platform screen Qt6::Widgets)
set_target_properties(screen_paint_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

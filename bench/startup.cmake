# Start-up benchmark (bench/run-startup): the application against a minimal
# WebKitGTK program that loads the same page.
add_executable(floor_webview "${CMAKE_CURRENT_LIST_DIR}/floor_webview.cpp")
target_link_libraries(floor_webview PRIVATE PkgConfig::WEBKIT larkspan_warnings)

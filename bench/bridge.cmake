# Bridge benchmark (bench/run-bridge): the application's bridge against a bare
# WebKitGTK custom-scheme echo, running the same page workload.
add_executable(floor_bridge "${CMAKE_CURRENT_LIST_DIR}/floor_bridge.cpp")
target_link_libraries(floor_bridge PRIVATE PkgConfig::WEBKIT larkspan_warnings)

# The application with the workload page at kavra://localhost/bench.html and
# a "bench" extension whose `echo` command returns raw bytes unchanged. Like
# the end-to-end build it starts from the loopback port, which forwards it to
# the local page.
larkspan_add_app(larkspan-bench
    START_URL "http://127.0.0.1:${LARKSPAN_E2E_PORT}/"
    FRONTEND_DIRS "${LARKSPAN_SOURCE_DIR}/static" "${CMAKE_CURRENT_LIST_DIR}/frontend"
    VARIANT_SOURCES "${CMAKE_CURRENT_LIST_DIR}/support/variant_bench.cpp")

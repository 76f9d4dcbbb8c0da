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

# The workload once, briefly, as a test: the page checks every echoed byte
# and the run fails on any error. It is about correctness, never speed (no
# figure is compared), and carries the end-to-end label so that the
# sanitizer stage of scripts/test runs it on the instrumented build too.
if(LARKSPAN_TESTS)
    add_test(NAME bench.bridge_workload
             COMMAND "${CMAKE_CURRENT_LIST_DIR}/run-bridge"
             --rounds 1 --seconds 0.2 --build-dir "${CMAKE_BINARY_DIR}")
    set_tests_properties(bench.bridge_workload PROPERTIES
        LABELS e2e TIMEOUT 600 RUN_SERIAL TRUE
        ENVIRONMENT "LARKSPAN_E2E_PORT=${LARKSPAN_E2E_PORT};LARKSPAN_BUILD_DIR=${CMAKE_BINARY_DIR}")
endif()

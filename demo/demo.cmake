# The demo build: the product's shell and frontend, started on the stand-in
# service that demo/serve.py serves on the loopback interface, so the shell can
# be shown without the real service or any network (scripts/demo).
option(LARKSPAN_DEMO "Build larkspan-demo, which loads the stand-in service of demo/serve.py" ON)
if(LARKSPAN_DEMO)
    larkspan_add_app(larkspan-demo
        START_URL "http://127.0.0.1:8700/"
        FRONTEND_DIRS "${LARKSPAN_FRONTEND_DIR}")
endif()

/*
 * Passes argc and argv to larkspan::app::run and exits with the status it returns.
 */
#include "src/run.hpp"

int main(int argc, char** argv) {
    return larkspan::app::run(argc, argv);
}

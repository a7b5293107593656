/*
 * Gives the shell GUI tests their entry point, handing the arguments to
 * testing_support::runGuiTests.
 */
#include "tests/support/GuiTestMain.h"

int main(int argc, char** argv) {
    return testing_support::runGuiTests(argc, argv);
}

#pragma once

namespace screen {
class SuiteRegistry;
}

namespace quarvel {

// Every suite folder of Quarvel (quarvel/<folder>) holds a source that defines
//     void quarvel::registerSuite_<name>(screen::SuiteRegistry& registry);
// and appends <name> to the global CMake property QUARVEL_SUITES and its library to
// QUARVEL_SUITE_LIBRARIES. The build generates this function to call them all, so a
// new suite adds its files and edits no list.
void installQuarvelSuites(screen::SuiteRegistry& registry);

}  // namespace quarvel

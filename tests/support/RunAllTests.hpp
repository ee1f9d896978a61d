// Runs the tests a test program's main() selected, for both kinds of main().
// Thread contract: call once, from main(), after testing::InitGoogleTest.
#pragma once

namespace plimo::test {

// RUN_ALL_TESTS(), and when every selected test was skipped (none passed and none
// failed), a line "[  SKIPPED ] every selected test": CTest runs a whole suite in one
// process and reports it as skipped on that line only, so a skip beside a failure
// never hides it.
int runAllTests();

}  // namespace plimo::test

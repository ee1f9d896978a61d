/*
 * Returns gtest's own result unchanged; the counts are read after the run, and the printed line
 * leaves the exit code alone.
 */
#include "tests/support/RunAllTests.hpp"

#include <cstdio>

#include <gtest/gtest.h>

namespace plimo::test {

int runAllTests() {
    const int result = RUN_ALL_TESTS();
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    if (run.skipped_test_count() > 0 && run.successful_test_count() == 0 && run.failed_test_count() == 0) {
        std::printf("[  SKIPPED ] every selected test\n");
    }
    return result;
}

}  // namespace plimo::test

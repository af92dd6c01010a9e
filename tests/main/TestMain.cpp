// main() of the GoogleTest programs. A ctest entry runs a whole suite, so
// "skipped" has to come from the run itself: 77 when tests ran and every
// one of them was skipped; a failure keeps its own exit status.

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (status == 0 && run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count())
        return 77;
    return status;
}

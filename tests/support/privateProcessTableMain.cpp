// main of a test program whose tests scan the process table: they run in a
// process table of their own (privateProcessTable.h).
#include <gtest/gtest.h>

#include "privateProcessTable.h"

int main(int argc, char **argv)
{
    qx::test::enterPrivateProcessTable();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
